// The one mapping from host errors to DOS errors, for each kind of failing call.
#include <errno.h>
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/posix/hints/host_errors.h"

namespace {

// Device errors as DOS passes them to its critical-error handler (unknown unit 01h,
// general failure 0Ch; the disk I/O bit for a failing read or write).
constexpr uint16_t unknown_unit = pc::device_error_flag | 0x01;
constexpr uint16_t disk_general_failure = pc::device_error_flag | pc::device_error_disk_io | 0x0C;

struct MappingCase {
    const char* name;
    int error;
    uint16_t from_errno, on_the_way, of_start;
};

const MappingCase mapping_cases[] = {
    {"missing", ENOENT, pc::dos_file_not_found, pc::dos_path_not_found, pc::dos_access_denied},
    {"not_a_directory", ENOTDIR, pc::dos_path_not_found, pc::dos_path_not_found,
     pc::dos_access_denied},
    {"name_too_long", ENAMETOOLONG, pc::dos_path_not_found, pc::dos_path_not_found,
     pc::dos_access_denied},
    {"no_permission", EACCES, pc::dos_access_denied, pc::dos_access_denied, pc::dos_access_denied},
    {"read_only_file_system", EROFS, pc::dos_access_denied, pc::dos_access_denied,
     pc::dos_access_denied},
    {"too_many_open_files", EMFILE, pc::dos_too_many_open_files, pc::dos_too_many_open_files,
     pc::dos_access_denied},
    {"bad_descriptor", EBADF, pc::dos_invalid_handle, pc::dos_invalid_handle,
     pc::dos_access_denied},
    {"no_memory", ENOMEM, pc::dos_not_enough_memory, pc::dos_not_enough_memory,
     pc::dos_not_enough_memory},
    {"no_processes", EAGAIN, pc::dos_access_denied, pc::dos_access_denied,
     pc::dos_not_enough_memory},
    {"input_output", EIO, disk_general_failure, disk_general_failure, pc::dos_access_denied},
    {"working_directory_gone", ESTALE, unknown_unit, unknown_unit, pc::dos_access_denied},
    {"not_a_program", ENOEXEC, pc::dos_access_denied, pc::dos_access_denied, pc::dos_access_denied},
};

class HostErrors : public ::testing::TestWithParam<MappingCase> {};

TEST_P(HostErrors, EachErrnoHasOneDosErrorPerKindOfCall) {
    const MappingCase& c = GetParam();
    EXPECT_EQ(posix::dos_error_from_errno(c.error), c.from_errno);
    EXPECT_EQ(posix::dos_error_on_the_way(c.error), c.on_the_way);
    EXPECT_EQ(posix::dos_error_of_start(c.error), c.of_start);
}

INSTANTIATE_TEST_SUITE_P(Errors, HostErrors, ::testing::ValuesIn(mapping_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostErrors, AFailureIsTheExtendedErrorUntilTheNext) {
    EXPECT_EQ(posix::failure_from_errno(EACCES).error, pc::dos_access_denied);
    EXPECT_EQ(pc::extended_error(), pc::dos_access_denied);
    EXPECT_EQ(posix::failure_from_errno(EIO).error, disk_general_failure);
    EXPECT_EQ(pc::extended_error(), 19 + 0x0C) << "a device error as 19 + its code";
    EXPECT_EQ(posix::failure(pc::dos_access_denied, pc::dos_cannot_make).error,
              pc::dos_access_denied);
    EXPECT_EQ(pc::extended_error(), pc::dos_cannot_make);
}

}  // namespace

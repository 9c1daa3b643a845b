// The mapping from DOS results to run-time errors, row by row.
#include <gtest/gtest.h>

#include <iterator>

#include "platform/pc.h"
#include "services/dos_errors.h"
#include "support/fake_files.h"
#include "support/fake_system.h"

namespace {

using E = RunTimeError;

// The major version is in the high byte and the minor in the low byte, so versions order as plain
// numbers: 2.10 is 0x020A, below 0x0300.
constexpr uint16_t dos_5 = 0x0500;
// The lowest version here for which a test expects the extended error to count.
constexpr uint16_t dos_3 = 0x0300;
constexpr uint16_t dos_2_10 = 0x020A;

// The flag sets a device error apart from an ordinary DOS result with the same low number;
// device(0) would otherwise be plain 0.
constexpr uint16_t device(uint16_t code) { return pc::device_error_flag | code; }
// The second bit marks a disk read or write, and it can change the outcome for one code:
// disk_io(2) expects disk_not_ready, device(2) expects device_timeout.
constexpr uint16_t disk_io(uint16_t code) {
    return pc::device_error_flag | pc::device_error_disk_io | code;
}

// One row for check: the result handed to the mapping, the state of DOS at that moment and the
// error that must come out.
struct Case {
    const char* name;
    uint16_t dos_error;
    // Filled in even where the mapping must ignore it, as in the rows for DOS 2.10, so that
    // wrongly using it shows up as a different error.
    uint16_t extended;  // what extended_error() reports
    uint16_t version;
    RunTimeError expected;
};

// The mappings take the DOS result as their argument and get the version and the extended error
// from the machine, so the fixture resets that machine and check sets it up row by row.
class DosErrorsTest : public ::testing::Test {
protected:
    void SetUp() override { fake::reset_machine(); }

    // Takes the mapping as a function pointer, so functions with the signature of input_open_error
    // or file_io_error share one loop. A mismatch is reported with the row's name and the loop
    // goes on.
    void check(const Case* cases, size_t count, RunTimeError (*mapping)(uint16_t)) {
        for (size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            // Both values are set before every call, so no row depends on what an earlier one left
            // behind.
            fake::set_dos_version(c.version);
            fake::set_extended_error(c.extended);
            EXPECT_EQ(mapping(c.dos_error), c.expected) << c.name;
        }
    }
};

// Device errors as DOS passes them to the critical-error handler; a sharing or lock
// violation is looked at first.
const Case device_cases[] = {
    {"write-protected", device(0), 19, dos_5, E::permission_denied},
    {"write-protected during a disk write", disk_io(0), 19, dos_5, E::permission_denied},
    {"unknown unit", device(1), 20, dos_5, E::device_unavailable},
    {"not ready, disk read or write", disk_io(2), 21, dos_5, E::disk_not_ready},
    {"not ready, otherwise", device(2), 21, dos_5, E::device_timeout},
    {"unknown media, disk read or write", disk_io(7), 26, dos_5, E::disk_media_error},
    {"unknown media, otherwise", device(7), 26, dos_5, E::device_io_error},
    {"out of paper", device(9), 28, dos_5, E::out_of_paper},
    {"write fault", disk_io(10), 29, dos_5, E::device_fault},
    {"general failure", disk_io(12), 31, dos_5, E::device_io_error},
    {"seek error", disk_io(6), 25, dos_5, E::device_io_error},
    {"sharing violation first", disk_io(2), 32, dos_5, E::permission_denied},
    {"lock violation first", device(9), 33, dos_5, E::permission_denied},
    {"no extended error before DOS 3", disk_io(2), 32, dos_2_10, E::disk_not_ready},
};

// Apart from the sharing and lock rows, the extended error in the table is the device code plus
// 19: code 2 goes with 21, code 12 with 31. Rows with 32 or 33 break that pattern on purpose:
// disk_io(2) with 32 expects permission_denied under DOS 5 but disk_not_ready under 2.10, where
// the extended error is not used.
TEST_F(DosErrorsTest, DeviceErrorsByCode) {
    check(device_cases, std::size(device_cases), device_error);
}

// device(0) carries nothing but the flag, so the answer cannot come from the code in the low bits.
TEST_F(DosErrorsTest, DeviceErrorFlag) {
    EXPECT_TRUE(is_device_error(device(0)));
    EXPECT_TRUE(is_device_error(disk_io(2)));
    EXPECT_FALSE(is_device_error(pc::dos_access_denied));
    EXPECT_FALSE(is_device_error(pc::dos_cannot_make));
}

// access_denied_error takes no argument and so does not fit check; the test has its own loop over
// rows without a DOS result.
TEST_F(DosErrorsTest, AccessDeniedByExtendedError) {
    struct Row {
        const char* name;
        uint16_t extended, version;
        RunTimeError expected;
    };
    // The lock row runs at exactly 3.0 to pin the limit: there the extended error already counts,
    // while 32 under 2.10 must fall back to path_file_access_error.
    const Row rows[] = {
        {"sharing violation", 32, dos_5, E::permission_denied},
        {"lock violation", 33, dos_3, E::permission_denied},
        {"plain access denied", 5, dos_5, E::path_file_access_error},
        {"DOS before 3.0", 32, dos_2_10, E::path_file_access_error},
    };
    for (const Row& row : rows) {
        fake::set_dos_version(row.version);
        fake::set_extended_error(row.extended);
        EXPECT_EQ(access_denied_error(), row.expected) << row.name;
    }
}

TEST_F(DosErrorsTest, InputOpen) {
    // An invalid drive is expected as file_not_found and not as path_not_found. Access denied
    // splits on the extended error: 32 and 33 give permission_denied, 5 gives
    // path_file_access_error, and under 2.10 even 32 does.
    const Case cases[] = {
        {"file not found", pc::dos_file_not_found, 2, dos_5, E::file_not_found},
        {"path not found", pc::dos_path_not_found, 3, dos_5, E::path_not_found},
        {"sharing violation", pc::dos_access_denied, 32, dos_5, E::permission_denied},
        {"lock violation", pc::dos_access_denied, 33, dos_5, E::permission_denied},
        {"other access denied", pc::dos_access_denied, 5, dos_5, E::path_file_access_error},
        {"access denied before DOS 3", pc::dos_access_denied, 32, dos_2_10,
         E::path_file_access_error},
        {"no free handle", pc::dos_too_many_open_files, 4, dos_5, E::too_many_files},
        {"invalid drive", pc::dos_invalid_drive, 15, dos_5, E::file_not_found},
        {"device error", disk_io(2), 21, dos_5, E::disk_not_ready},
    };
    check(cases, std::size(cases), input_open_error);
}

TEST_F(DosErrorsTest, AppendOpen) {
    // Two results differ from an open for input. No free handle gives path_file_access_error
    // instead of too_many_files, and so does file not found, which an input open reports as
    // itself.
    const Case cases[] = {
        {"path not found", pc::dos_path_not_found, 3, dos_5, E::path_not_found},
        {"retry refused, sharing", pc::dos_access_denied, 32, dos_5, E::permission_denied},
        {"retry refused, other", pc::dos_access_denied, 5, dos_5, E::path_file_access_error},
        {"retry refused before DOS 3", pc::dos_access_denied, 33, dos_2_10,
         E::path_file_access_error},
        {"no free handle", pc::dos_too_many_open_files, 4, dos_5, E::path_file_access_error},
        {"not found after the create", pc::dos_file_not_found, 2, dos_5, E::path_file_access_error},
        {"device error", device(0), 19, dos_5, E::permission_denied},
    };
    check(cases, std::size(cases), append_open_error);
}

TEST_F(DosErrorsTest, AppendCreate) {
    // For access denied the extended error 82 selects too_many_files, while 5 gives
    // path_file_access_error under DOS 5. Under 2.10 the same 5 must give too_many_files, as the
    // extended error cannot tell the causes apart there. Path not found is no longer reported as
    // such, unlike in append_open_error.
    const Case cases[] = {
        {"cannot make directory entry", pc::dos_access_denied, 82, dos_5, E::too_many_files},
        {"access denied before DOS 3", pc::dos_access_denied, 5, dos_2_10, E::too_many_files},
        {"other access denied", pc::dos_access_denied, 5, dos_5, E::path_file_access_error},
        {"no free handle", pc::dos_too_many_open_files, 4, dos_5, E::path_file_access_error},
        {"path not found", pc::dos_path_not_found, 3, dos_5, E::path_file_access_error},
        {"device error", disk_io(0), 19, dos_5, E::permission_denied},
    };
    check(cases, std::size(cases), append_create_error);
}

TEST_F(DosErrorsTest, ReadWriteClose) {
    // One mapping serves reading, writing and closing. A lock violation can arrive as a DOS result
    // of its own or as access denied with extended error 33; under 2.10 the second form gives
    // path_file_access_error.
    const Case cases[] = {
        {"sharing violation", pc::dos_access_denied, 32, dos_5, E::permission_denied},
        {"lock violation", pc::dos_lock_violation, 33, dos_5, E::permission_denied},
        {"invalid handle", pc::dos_invalid_handle, 6, dos_5, E::path_file_access_error},
        {"access denied", pc::dos_access_denied, 5, dos_5, E::path_file_access_error},
        {"before DOS 3", pc::dos_access_denied, 33, dos_2_10, E::path_file_access_error},
        {"device error", disk_io(7), 26, dos_5, E::disk_media_error},
    };
    check(cases, std::size(cases), file_io_error);
}

TEST_F(DosErrorsTest, Execute) {
    // Two results keep a meaning of their own here: lack of memory and device errors. The other
    // rows all end in illegal_function_call, even a trashed arena, which memory_error reports as
    // dos_memory_arena_error.
    const Case cases[] = {
        {"not enough memory", pc::dos_not_enough_memory, 8, dos_5, E::out_of_memory},
        {"file not found", pc::dos_file_not_found, 2, dos_5, E::illegal_function_call},
        {"path not found", pc::dos_path_not_found, 3, dos_5, E::illegal_function_call},
        {"access denied", pc::dos_access_denied, 5, dos_5, E::illegal_function_call},
        {"bad format", pc::dos_bad_format, 11, dos_5, E::illegal_function_call},
        {"arena trashed", pc::dos_arena_trashed, 7, dos_5, E::illegal_function_call},
        {"device error", disk_io(2), 21, dos_5, E::disk_not_ready},
    };
    check(cases, std::size(cases), execute_error);
}

// Only growing the block back after a child reports 8 as "Out of memory".
TEST_F(DosErrorsTest, Memory) {
    // The step is part of the input because one DOS result can mean different errors at different
    // steps.
    struct MemoryCase {
        const char* name;
        MemoryStep step;
        uint16_t dos_error;
        RunTimeError expected;
    };
    // Every step is paired with the same three results. A trashed arena gives the same error at
    // each step, and so does an invalid block; result 8 gives far_heap_corrupt at start and lend
    // but out_of_memory at take_back.
    const MemoryCase cases[] = {
        {"start: arena trashed", MemoryStep::start, pc::dos_arena_trashed,
         E::dos_memory_arena_error},
        {"start: not enough memory", MemoryStep::start, pc::dos_not_enough_memory,
         E::far_heap_corrupt},
        {"start: invalid block", MemoryStep::start, 9, E::far_heap_corrupt},
        {"lend: arena trashed", MemoryStep::lend, pc::dos_arena_trashed, E::dos_memory_arena_error},
        {"lend: not enough memory", MemoryStep::lend, pc::dos_not_enough_memory,
         E::far_heap_corrupt},
        {"lend: invalid block", MemoryStep::lend, 9, E::far_heap_corrupt},
        {"take back: arena trashed", MemoryStep::take_back, pc::dos_arena_trashed,
         E::dos_memory_arena_error},
        {"take back: not enough memory", MemoryStep::take_back, pc::dos_not_enough_memory,
         E::out_of_memory},
        {"take back: invalid block", MemoryStep::take_back, 9, E::far_heap_corrupt},
    };
    // No version or extended error is set, since the expected error depends on the step and the
    // result alone.
    for (const MemoryCase& c : cases)
        EXPECT_EQ(memory_error(c.step, c.dos_error), c.expected) << c.name;
}

}  // namespace

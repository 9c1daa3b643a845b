// Reading the drop file and the sysop file is bounded whatever they hold: a file of NUL
// bytes (dropped, so never an item) past 64 KiB ends the run with 59 "Bad record length"
// before anything is written, however large it is; NUL bytes within that bound are read
// past as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/door_files.h"
#include "e2e/drive.h"

namespace {

using e2e::bbs;
using e2e::clr;
using e2e::node;

const std::string old_display = "the old record\r\n";

// The file made sparse: size bytes of NULs (no disk used), then the text.
bool make_sparse(const std::string& path, off_t size, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool made = ftruncate(fd, size) == 0 && lseek(fd, size, SEEK_SET) == size &&
                write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return made;
}

struct BoundCase {
    const char* name;
    std::string file;  // in the node directory
    off_t nuls;        // NUL bytes at its start
    int exit_code;
};

void PrintTo(const BoundCase& row, std::ostream* out) { *out << row.name; }

class DropFileBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(DropFileBounds, EndsBeforeAnyWrite) {
    const BoundCase& c = GetParam();
    e2e::Drive drive;
    e2e::lay_out_door_node(drive, {.old_clr = old_display, .old_bbs = old_display});
    std::string text = c.file == "DOOR.SYS" ? toolkit::drop_file("John Doe", "Oslo", "38400")
                                            : std::string("Sysop Sam\r\n");
    if (!make_sparse(drive.host(node + "/" + c.file), c.nuls, text))
        GTEST_SKIP() << "the temporary file system takes no sparse file of this size";
    toolkit::ProgramStart start = drive.start_of("tolva", node);
    start.time_limit_seconds = 30;
    toolkit::ProgramRun run = toolkit::run_program(start);
    ASSERT_FALSE(run.timed_out) << "the run read on through the NUL bytes";
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output << run.errors;
    if (c.exit_code == 0) {
        EXPECT_NE(drive.read(clr).find("NODE 1:John Doe"), std::string::npos);
        return;
    }
    EXPECT_NE(run.output.find("Bad record length in module TOLVA"), std::string::npos)
        << run.output;
    EXPECT_EQ(drive.read(clr), old_display);
    EXPECT_EQ(drive.read(bbs), old_display);
}

constexpr off_t kib = 1024;
const BoundCase bound_cases[] = {
    {"drop_file_of_1_GiB", "DOOR.SYS", kib* kib* kib, 59},
    {"drop_file_of_1_TiB", "DOOR.SYS", kib* kib* kib* kib, 59},
    {"sysop_file_of_1_TiB", "SYSOP.DAT", kib* kib* kib* kib, 59},
    {"drop_file_just_past_64_KiB", "DOOR.SYS", 64 * kib + 1, 59},
    {"nuls_within_the_bound_are_read_past", "DOOR.SYS", 60 * kib, 0},
};

INSTANTIATE_TEST_SUITE_P(Reading, DropFileBounds, ::testing::ValuesIn(bound_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

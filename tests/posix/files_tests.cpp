// DOS file handles on real host files: opens, creates, reads, writes, seeks, closes and
// the DOS errors (with the extended error) that host failures give.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"
#include "platform/posix/terminal/terminal.h"
#include "tests/posix/child_output.h"
#include "tests/posix/drive_fixture.h"

namespace {

using pc::Access;

class Files : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        make_dir("c/QD/Display");
        make_file("c/QD/Display/QDNOD1.clr", "old display");
        make_file("c/ReadOnly.dat", "keep me", 0444);
        map_drive('C', "c");
        enter("c");
    }

    // Reads the whole rest of a handle.
    static std::string read_all(uint16_t handle) {
        std::string all;
        char buffer[7];
        for (;;) {
            pc::DosResult got = pc::read_file(handle, buffer, sizeof buffer);
            EXPECT_EQ(got.error, 0);
            if (got.error != 0 || got.value == 0) return all;
            all.append(buffer, got.value);
        }
    }
};

struct OpenCase {
    const char* name;
    const char* path;
    Access access;
    uint16_t error;
};

const OpenCase open_cases[] = {
    {"missing_file", "C:\\QD\\NOFILE.DAT", Access::read, pc::dos_file_not_found},
    {"missing_file_for_read_write", "C:\\QD\\NOFILE.DAT", Access::read_write,
     pc::dos_file_not_found},
    {"missing_directory", "C:\\QD\\NODIR\\QDNOD1.CLR", Access::read, pc::dos_path_not_found},
    {"file_in_place_of_a_directory", "C:\\READONLY.DAT\\X", Access::read, pc::dos_path_not_found},
    {"unmapped_drive", "Q:\\QDNOD1.CLR", Access::read, pc::dos_path_not_found},
    {"read_only_for_write", "C:\\READONLY.DAT", Access::write, pc::dos_access_denied},
    {"read_only_for_read_write", "C:\\READONLY.DAT", Access::read_write, pc::dos_access_denied},
    {"read_only_for_read", "C:\\READONLY.DAT", Access::read, 0},
    {"a_directory_for_read", "C:\\QD\\DISPLAY", Access::read, pc::dos_access_denied},
    {"a_directory_for_read_write", "C:\\QD\\DISPLAY", Access::read_write, pc::dos_access_denied},
    {"the_root", "C:\\", Access::read, pc::dos_access_denied},
    {"any_case_for_read_write", "c:\\qd\\display\\QDNOD1.CLR", Access::read_write, 0},
};

class OpenFile : public Files, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFile, AnswersAsDos) {
    const OpenCase& c = GetParam();
    pc::DosResult opened = pc::open_file(c.path, c.access);
    EXPECT_EQ(opened.error, c.error);
    if (c.error != 0) {
        EXPECT_EQ(pc::extended_error(), c.error);
    } else {
        EXPECT_EQ(pc::close_file(opened.value).error, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OpenFile, ::testing::ValuesIn(open_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Files, ReadOnlyIsRefusedEvenForRoot) {
    // The owner write bit alone decides; root's own rights do not count.
    SCOPED_TRACE(geteuid() == 0 ? "running as root" : "not running as root");
    EXPECT_EQ(pc::open_file("C:\\READONLY.DAT", Access::write).error, pc::dos_access_denied);
    EXPECT_EQ(pc::create_file("C:\\READONLY.DAT").error, pc::dos_access_denied);
    EXPECT_EQ(contents("c/ReadOnly.dat"), "keep me");
}

TEST_F(Files, CreateNamesANewFileAsSpelled) {
    pc::DosResult created = pc::create_file("C:\\QD\\DISPLAY\\QDNOD1.BBS");
    ASSERT_EQ(created.error, 0);
    ASSERT_EQ(pc::write_file(created.value, "ABC\r\n", 5).value, 5);
    ASSERT_EQ(pc::close_file(created.value).error, 0);

    EXPECT_EQ(contents("c/QD/Display/QDNOD1.BBS"), "ABC\r\n");
    EXPECT_FALSE(present("c/QD/Display/qdnod1.bbs"));
    struct stat info;
    ASSERT_EQ(stat(host("c/QD/Display/QDNOD1.BBS").c_str(), &info), 0);
    EXPECT_EQ(
        info.st_mode & 0777, 0666u & ~[] {
            mode_t m = umask(0);
            umask(m);
            return m;
        }());
}

TEST_F(Files, CreateOverAnExistingFileInAnyCaseTruncatesIt) {
    pc::DosResult created = pc::create_file("C:\\QD\\DISPLAY\\QDNOD1.CLR");
    ASSERT_EQ(created.error, 0);
    ASSERT_EQ(pc::close_file(created.value).error, 0);

    EXPECT_EQ(contents("c/QD/Display/QDNOD1.clr"), "");
    EXPECT_FALSE(present("c/QD/Display/QDNOD1.CLR")) << "no second file beside it";
}

struct CreateCase {
    const char* name;
    const char* path;
    uint16_t error;
};

const CreateCase create_failures[] = {
    {"missing_directory", "C:\\QD\\NODIR\\NEW.DAT", pc::dos_path_not_found},
    {"over_a_directory", "C:\\QD\\DISPLAY", pc::dos_access_denied},
    {"over_a_read_only_file", "C:\\READONLY.DAT", pc::dos_access_denied},
    {"the_root", "C:\\", pc::dos_access_denied},
    {"unmapped_drive", "Q:\\NEW.DAT", pc::dos_path_not_found},
};

class CreateFailure : public Files, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateFailure, AnswersAsDos) {
    EXPECT_EQ(pc::create_file(GetParam().path).error, GetParam().error);
    EXPECT_EQ(pc::extended_error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Files, CreateFailure, ::testing::ValuesIn(create_failures),
                         [](const auto& info) { return std::string(info.param.name); });

// The exclusive create makes a new file at the name only: any name there (a file, a hard
// link, a symbolic link wherever it leads, a dangling one included) is "file exists", and
// what it names keeps its bytes.
TEST_F(Files, CreateNewMakesNoFileOverANameThere) {
    struct Case {
        const char* name;
        const char* planted;  // shell-free: "file", "hard", "link", "dangling", "outside"
        uint16_t error;
    };
    const Case cases[] = {
        {"nothing there", "", 0},
        {"a file", "file", pc::dos_file_exists},
        {"a hard link to a file", "hard", pc::dos_file_exists},
        {"a link to a file", "link", pc::dos_file_exists},
        {"a link to a missing file", "dangling", pc::dos_file_exists},
        {"a link out of the drive", "outside", pc::dos_file_exists},
    };
    make_file("outside.dat", "outside");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_file("c/VICTIM.DAT", "victim");
        std::string name = host("c/QD/Display/QDNOD1.BBS");
        unlink(name.c_str());
        unlink(host("c/MISSING.DAT").c_str());
        std::string planted = c.planted;
        int made = 0;
        if (planted == "file") make_file("c/QD/Display/QDNOD1.BBS", "planted");
        if (planted == "hard") made = link(host("c/VICTIM.DAT").c_str(), name.c_str());
        if (planted == "link") made = symlink(host("c/VICTIM.DAT").c_str(), name.c_str());
        if (planted == "dangling") made = symlink(host("c/MISSING.DAT").c_str(), name.c_str());
        if (planted == "outside") made = symlink(host("outside.dat").c_str(), name.c_str());
        ASSERT_EQ(made, 0);

        pc::DosResult created = pc::create_new_file("C:\\QD\\DISPLAY\\QDNOD1.BBS");
        EXPECT_EQ(created.error, c.error);
        if (created.error == 0) {
            ASSERT_EQ(pc::write_file(created.value, "new", 3).value, 3);
            pc::close_file(created.value);
            EXPECT_EQ(contents("c/QD/Display/QDNOD1.BBS"), "new");
            continue;
        }
        EXPECT_EQ(pc::extended_error(), pc::dos_file_exists);
        EXPECT_EQ(contents("c/VICTIM.DAT"), "victim");
        EXPECT_EQ(contents("outside.dat"), "outside");
        EXPECT_FALSE(present("c/MISSING.DAT"));
        if (planted == "file") {
            EXPECT_EQ(contents("c/QD/Display/QDNOD1.BBS"), "planted");
        }
    }
}

// A file that another program makes after a lookup listed the directory is found by a
// create as if it had been there from the start: the exclusive create refuses it, the
// create empties it through its own descriptor.
TEST_F(Files, ACreateFindsAFileMadeSinceTheListing) {
    struct Case {
        const char* name;
        bool exclusive;
        uint16_t error;
        const char* left;  // the file's bytes afterwards
    };
    const Case cases[] = {
        {"an exclusive create", true, pc::dos_file_exists, "planted"},
        {"a create", false, 0, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(host("c/QD/Display/NEW.DAT").c_str());
        pc::DosResult looked = pc::open_file("C:\\QD\\DISPLAY\\NEW.DAT", Access::read);
        ASSERT_EQ(looked.error, pc::dos_file_not_found);  // the directory's names are listed
        make_file("c/QD/Display/NEW.DAT", "planted");

        pc::DosResult created = c.exclusive ? pc::create_new_file("C:\\QD\\DISPLAY\\NEW.DAT")
                                            : pc::create_file("C:\\QD\\DISPLAY\\NEW.DAT");
        EXPECT_EQ(created.error, c.error);
        if (created.error == 0) {
            ASSERT_EQ(pc::write_file(created.value, "new", 3).value, 3);
            pc::close_file(created.value);
        }
        EXPECT_EQ(contents("c/QD/Display/NEW.DAT"), c.left);
    }
}

// A delete takes the name away: a link goes, never what it leads to.
TEST_F(Files, DeleteTakesTheNameAway) {
    make_file("c/VICTIM.DAT", "victim");
    make_file("c/QD/Display/QDNOD1.BBS", "record");
    ASSERT_EQ(symlink(host("c/VICTIM.DAT").c_str(), host("c/QD/Display/LINK.CLR").c_str()), 0);
    struct Case {
        const char* path;
        uint16_t error;
    };
    const Case cases[] = {
        {"C:\\QD\\DISPLAY\\QDNOD1.BBS", 0},
        {"C:\\QD\\DISPLAY\\LINK.CLR", 0},
        {"C:\\QD\\DISPLAY\\QDNOD1.BBS", pc::dos_file_not_found},
        {"C:\\QD\\NODIR\\X.DAT", pc::dos_path_not_found},
        {"C:\\QD\\DISPLAY", pc::dos_access_denied},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::delete_file(c.path).error, c.error) << c.path;
    EXPECT_FALSE(present("c/QD/Display/QDNOD1.BBS"));
    EXPECT_FALSE(present("c/QD/Display/LINK.CLR"));
    EXPECT_EQ(contents("c/VICTIM.DAT"), "victim");
    EXPECT_TRUE(present("c/QD/Display"));
}

TEST_F(Files, ReadWriteAndSeekMoveOneFilePointer) {
    pc::DosResult opened = pc::open_file("C:\\QD\\DISPLAY\\QDNOD1.CLR", Access::read_write);
    ASSERT_EQ(opened.error, 0);
    uint16_t handle = opened.value;
    pc::Result<uint32_t> position = pc::seek_file(handle, 0, pc::SeekFrom::end);

    ASSERT_EQ(position.error, 0);
    EXPECT_EQ(position.value, 11u);
    EXPECT_EQ(pc::write_file(handle, "!\r\n", 3).value, 3);
    position = pc::seek_file(handle, 4, pc::SeekFrom::start);
    ASSERT_EQ(position.error, 0);
    EXPECT_EQ(position.value, 4u);
    EXPECT_EQ(read_all(handle), "display!\r\n");
    position = pc::seek_file(handle, -3, pc::SeekFrom::current);
    ASSERT_EQ(position.error, 0);
    EXPECT_EQ(position.value, 11u);
    EXPECT_EQ(pc::close_file(handle).error, 0);
    EXPECT_EQ(contents("c/QD/Display/QDNOD1.clr"), "old display!\r\n");
}

TEST_F(Files, AWriteOfNoBytesEndsTheFileAtThePointer) {
    // DOS function 40h with a count of 0 sets the file's size to the file pointer.
    pc::DosResult opened = pc::open_file("C:\\QD\\DISPLAY\\QDNOD1.CLR", Access::write);
    ASSERT_EQ(opened.error, 0);
    ASSERT_EQ(pc::seek_file(opened.value, 3, pc::SeekFrom::start).error, 0);
    EXPECT_EQ(pc::write_file(opened.value, "", 0).error, 0);
    pc::close_file(opened.value);
    EXPECT_EQ(contents("c/QD/Display/QDNOD1.clr"), "old");
}

TEST_F(Files, ASeekBeforeTheStartIsRefused) {
    pc::DosResult opened = pc::open_file("C:\\QD\\DISPLAY\\QDNOD1.CLR", Access::read);
    ASSERT_EQ(opened.error, 0);
    EXPECT_NE(pc::seek_file(opened.value, -1, pc::SeekFrom::start).error, 0);
    pc::close_file(opened.value);
}

// A DOS file pointer holds 32 bits: a position of 4 GiB or more is refused, never
// wrapped, and the pointer stays where it was.
TEST_F(Files, ASeekBeyondWhatDosHoldsIsRefused) {
    constexpr off_t four_gib = off_t(1) << 32;
    struct Case {
        const char* name;
        off_t file_size;
        std::vector<std::pair<int32_t, pc::SeekFrom>> seeks;  // the last one is checked
        uint16_t error;
        uint32_t position;  // after the last seek, when it succeeds
    };
    const Case cases[] = {
        {"the end of a file just under 4 GiB",
         four_gib - 1,
         {{0, pc::SeekFrom::end}},
         0,
         0xFFFFFFFFu},
        {"the end of a file of 4 GiB",
         four_gib,
         {{0, pc::SeekFrom::end}},
         pc::dos_invalid_function,
         0},
        {"before the end of a file beyond 4 GiB",
         four_gib + 10,
         {{-11, pc::SeekFrom::end}},
         0,
         0xFFFFFFFFu},
        {"forward from the current position to 4 GiB",
         0,
         {{0x7FFFFFFF, pc::SeekFrom::start},
          {0x7FFFFFFF, pc::SeekFrom::current},
          {2, pc::SeekFrom::current}},
         pc::dos_invalid_function,
         0},
    };
    for (const Case& c : cases) {
        make_file("c/BIG.DAT");
        ASSERT_EQ(truncate(host("c/BIG.DAT").c_str(), c.file_size), 0) << c.name;
        pc::DosResult opened = pc::open_file("C:\\BIG.DAT", Access::read);
        ASSERT_EQ(opened.error, 0) << c.name;
        ASSERT_EQ(pc::seek_file(opened.value, 5, pc::SeekFrom::start).error, 0);
        pc::Result<uint32_t> result{};
        off_t before = 0;
        for (const auto& [offset, from] : c.seeks) {
            before = lseek(opened.value, 0, SEEK_CUR);
            result = pc::seek_file(opened.value, offset, from);
        }
        EXPECT_EQ(result.error, c.error) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(result.value, c.position) << c.name;
        } else {
            EXPECT_EQ(lseek(opened.value, 0, SEEK_CUR), before) << c.name << ": pointer moved";
        }
        pc::close_file(opened.value);
        unlink(host("c/BIG.DAT").c_str());
    }
}

// A refused seek leaves the pointer where the open, a read, a write or a seek put it,
// however many of them came before.
TEST_F(Files, ARefusedSeekLeavesThePointerWhereTheLastCallPutIt) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "read N", "write N", "seek N", "refused"
        off_t pointer;
    };
    const Case cases[] = {
        {"just opened", {}, 0},
        {"after a read", {"read 3"}, 3},
        {"after a write", {"write 2"}, 2},
        {"after a seek from the start", {"seek 4"}, 4},
        {"after a refused seek and a read", {"refused", "read 2"}, 2},
        {"after a read and a seek back to the start", {"read 5", "seek 0", "read 1"}, 1},
    };
    for (const Case& c : cases) {
        make_file("c/BIG.DAT", "abcdefgh");
        ASSERT_EQ(truncate(host("c/BIG.DAT").c_str(), off_t(1) << 32), 0) << c.name;
        pc::DosResult opened = pc::open_file("C:\\BIG.DAT", Access::read_write);
        ASSERT_EQ(opened.error, 0) << c.name;
        uint16_t handle = opened.value;
        char bytes[8];
        for (const std::string& step : c.steps) {
            int count = step == "refused" ? 0 : std::stoi(step.substr(step.find(' ') + 1));
            if (step.starts_with("read")) {
                EXPECT_EQ(pc::read_file(handle, bytes, uint16_t(count)).value, count) << c.name;
            } else if (step.starts_with("write")) {
                EXPECT_EQ(pc::write_file(handle, "XYZW", uint16_t(count)).value, count) << c.name;
            } else if (step.starts_with("seek")) {
                EXPECT_EQ(pc::seek_file(handle, count, pc::SeekFrom::start).error, 0) << c.name;
            } else {
                EXPECT_NE(pc::seek_file(handle, 0, pc::SeekFrom::end).error, 0) << c.name;
            }
        }
        EXPECT_EQ(pc::seek_file(handle, 0, pc::SeekFrom::end).error, pc::dos_invalid_function)
            << c.name;
        EXPECT_EQ(lseek(handle, 0, SEEK_CUR), c.pointer) << c.name << ": pointer moved";
        pc::close_file(handle);
        unlink(host("c/BIG.DAT").c_str());
    }
}

TEST_F(Files, AClosedHandleIsAnInvalidHandle) {
    pc::DosResult opened = pc::open_file("C:\\QD\\DISPLAY\\QDNOD1.CLR", Access::read);
    ASSERT_EQ(opened.error, 0);
    ASSERT_EQ(pc::close_file(opened.value).error, 0);
    char byte;
    EXPECT_EQ(pc::close_file(opened.value).error, pc::dos_invalid_handle);
    EXPECT_EQ(pc::read_file(opened.value, &byte, 1).error, pc::dos_invalid_handle);
    EXPECT_EQ(pc::write_file(opened.value, "x", 1).error, pc::dos_invalid_handle);
    EXPECT_EQ(pc::seek_file(opened.value, 0, pc::SeekFrom::start).error, pc::dos_invalid_handle);
    EXPECT_EQ(pc::extended_error(), pc::dos_invalid_handle);
}

TEST_F(Files, HandlesStayOpenForAChild) {
    pc::DosResult opened = pc::open_file("C:\\QD\\DISPLAY\\QDNOD1.CLR", Access::read);
    ASSERT_EQ(opened.error, 0);
    EXPECT_EQ(fcntl(opened.value, F_GETFD) & FD_CLOEXEC, 0);
    pc::close_file(opened.value);
}

// (A device is no file that open_file gives a handle for: the handle is opened here.)
TEST_F(Files, AFullDiskGivesAShortWrite) {
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0) << "/dev/full answers every write with ENOSPC";
    pc::DosResult written = pc::write_file(static_cast<uint16_t>(full), "ABCD", 4);
    EXPECT_EQ(written.error, 0);
    EXPECT_EQ(written.value, 0);
    pc::close_file(static_cast<uint16_t>(full));
}

// A write that fails after part of its bytes went out (here a pipe whose reader goes
// away once the pipe is full) answers with the failure, not with a short count, which
// would read as a full disk.
TEST_F(Files, AFailureAfterAPartialWriteIsThatFailure) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        signal(SIGPIPE, SIG_IGN);
        static char bytes[65535];
        pc::DosResult written = pc::write_file(ends[1], bytes, sizeof bytes);
        _exit(written.error == pc::dos_access_denied ? 0 : written.error != 0 ? 2 : 1);
    }
    close(ends[1]);
    int waiting = 0;
    while (ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting < capacity) usleep(1000);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a short count, 2: another DOS error";
}

TEST_F(Files, NoFreeDescriptorIsTooManyOpenFiles) {
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    int next = dup(0);
    ASSERT_GE(next, 0);
    close(next);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

    pc::DosResult opened = pc::open_file("C:\\QD\\DISPLAY\\QDNOD1.CLR", Access::read);
    pc::DosResult created = pc::create_file("C:\\NEW.DAT");

    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(opened.error, pc::dos_too_many_open_files);
    EXPECT_EQ(created.error, pc::dos_too_many_open_files);
    EXPECT_EQ(pc::extended_error(), pc::dos_too_many_open_files);
}

// A standard output that is no terminal gets the bytes unchanged, a line in one write;
// the rest of a line waits for its end, a read or the program's end.
TEST_F(Files, StandardOutputGetsTheBytesUnchanged) {
    int exit_code = -1;
    std::string got = output_of_child(
        [] {
            pc::DosResult written = pc::write_file(1,
                                                   "\xFE"
                                                   "A\r\nB\x07",
                                                   6);
            pc::exit_program(written.error == 0 && written.value == 6 ? 0 : 1);
        },
        &exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(got,
              "\xFE"
              "A\r\nB\x07");
}

// In a child whose standard output is a pipe it holds both ends of: how many bytes have
// reached the pipe after each step.
struct GatherStep {
    const char* name;
    const char* bytes;  // written to standard output; nullptr: a read of another handle
    int waiting;        // bytes in the pipe after the step
};

TEST_F(Files, AStandardOutputLineReachesAPipeInOneWrite) {
    const GatherStep steps[] = {
        {"a direct byte waits", nullptr, 0},
        {"the rest of the line waits", "Last Caller", 0},
        {"the line end writes the line", "\r\n", 14},
        {"a part of a line waits", "Hit", 14},
        {"a read writes what waits", nullptr, 17},
    };
    make_file("c/READ.TXT", "x");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        posix::use_terminal(-1);  // the standard handles probed afresh
        int step = 0;
        for (const GatherStep& each : steps) {
            if (step == 0) {
                pc::direct_console_out(0xFE);
            } else if (each.bytes != nullptr) {
                pc::write_file(1, each.bytes, static_cast<uint16_t>(strlen(each.bytes)));
            } else {
                pc::DosResult file = pc::open_file("C:\\READ.TXT", pc::Access::read);
                char byte;
                pc::read_file(file.value, &byte, 1);
            }
            int waiting = -1;
            ioctl(ends[0], FIONREAD, &waiting);
            if (waiting != each.waiting) _exit(10 + step);
            ++step;
        }
        char line[32];
        _exit(read(ends[0], line, sizeof line) == 17 ? 0 : 1);
    }
    close(ends[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(ends[0]);
    ASSERT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    EXPECT_EQ(code, 0) << (code >= 10 && code < 15 ? steps[code - 10].name : "the line read");
}

}  // namespace

// Drive letters, current drive and directory, and DOS names on real host directories.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/posix/drives/dos_paths.h"
#include "tests/posix/drive_fixture.h"

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = posix::upper_ascii(c);
    return text;
}

std::string directory_of(uint8_t drive) {
    char buffer[pc::current_directory_size];
    pc::DosResult result = pc::current_directory(drive, buffer);
    EXPECT_EQ(result.error, 0) << "drive " << int(drive);
    return buffer;
}

// A copy holds the same names, grows apart from its source, and a name popped before
// the copy is not in it.
TEST(HostNames, CopiesHoldTheNamesAndGrowApart) {
    posix::HostNames source;
    for (const char* name : {"QD", "DISPLAY", "GONE"}) ASSERT_TRUE(source.push(name, strlen(name)));
    source.pop();
    posix::HostNames copy(source);
    ASSERT_EQ(copy.count(), 2u);
    EXPECT_STREQ(copy[0], "QD");
    EXPECT_STREQ(copy[1], "DISPLAY");
    EXPECT_EQ(copy.length(1), 7u);
    ASSERT_TRUE(copy.push("NEW", 3));
    EXPECT_STREQ(copy.last(), "NEW");
    EXPECT_EQ(source.count(), 2u);
    posix::HostNames assigned;
    ASSERT_TRUE(assigned.push("OTHER", 5));
    assigned = copy;
    ASSERT_EQ(assigned.count(), 3u);
    EXPECT_TRUE(assigned.same_start(copy, 3));
    assigned = posix::HostNames();
    EXPECT_TRUE(assigned.empty());
}

struct Mapping {
    char letter;
    const char* place;
};

struct CurrentCase {
    const char* name;
    std::vector<Mapping> drives;
    const char* working_directory;
    uint8_t current_drive;          // 0 = A
    const char* current_directory;  // of the current drive
};

const CurrentCase current_cases[] = {
    {"at_the_root_of_c", {{'C', "c"}}, "c", 2, ""},
    {"deep_in_c_shown_in_upper_case", {{'C', "c"}}, "c/qd/Display", 2, "QD\\DISPLAY"},
    {"the_deepest_root_wins", {{'C', "c"}, {'D', "c/qd"}}, "c/qd/Display", 3, "DISPLAY"},
    {"the_deepest_root_wins_in_any_letter_order", {{'E', "c/qd"}, {'C', "c"}}, "c/qd", 4, ""},
    {"outside_every_drive_c_at_its_root", {{'C', "c"}}, "elsewhere", 2, ""},
    {"a_longer_name_is_not_inside_the_root", {{'C', "c"}}, "cx/sub", 2, ""},
    {"only_drive_e_mapped", {{'E', "e"}}, "e/work", 4, "WORK"},
};

class CurrentDrive : public DriveFixture, public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(CurrentDrive, FollowsTheWorkingDirectory) {
    const CurrentCase& c = GetParam();
    for (const char* place : {"c/qd/Display", "cx/sub", "elsewhere", "e/work"}) make_dir(place);
    for (const Mapping& m : c.drives)
        setenv((std::string("DOS_DRIVE_") + m.letter).c_str(), host(m.place).c_str(), 1);
    enter(c.working_directory);

    EXPECT_EQ(pc::current_drive(), c.current_drive);
    EXPECT_EQ(directory_of(static_cast<uint8_t>(c.current_drive + 1)), c.current_directory);
    EXPECT_EQ(directory_of(0), c.current_directory) << "drive 0 is the current drive";
    for (const Mapping& m : c.drives) {
        uint8_t drive = static_cast<uint8_t>(m.letter - 'A');
        if (drive != c.current_drive) {
            EXPECT_EQ(directory_of(static_cast<uint8_t>(drive + 1)), "") << m.letter;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, CurrentDrive, ::testing::ValuesIn(current_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using DriveMapping = DriveFixture;

TEST_F(DriveMapping, WithoutEntriesDriveCIsTheHostRoot) {
    make_dir("qd");
    enter("qd");

    ASSERT_NE(posix::drive_root(2), nullptr);
    EXPECT_STREQ(posix::drive_root(2), "/");
    EXPECT_EQ(pc::current_drive(), 2);
    std::string expected = upper(host("qd").substr(1));
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(directory_of(3), expected);
}

TEST_F(DriveMapping, AnUnmappedDriveIsAnInvalidDrive) {
    map_drive('C', "");
    char buffer[pc::current_directory_size] = "unchanged";
    EXPECT_EQ(pc::current_directory(4, buffer).error, pc::dos_invalid_drive);  // D:
    EXPECT_EQ(pc::current_directory(27, buffer).error, pc::dos_invalid_drive);
    EXPECT_EQ(posix::drive_root(3), nullptr);
}

TEST_F(DriveMapping, WithAnyEntryOnlyTheEntriesAreDrives) {
    map_drive('D', "");
    EXPECT_EQ(posix::drive_root(2), nullptr) << "C is no longer the host root";
    char buffer[pc::current_directory_size];
    EXPECT_EQ(pc::current_directory(3, buffer).error, pc::dos_invalid_drive);
}

TEST_F(DriveMapping, ARootReachedThroughASymbolicLinkHoldsTheRealDirectory) {
    make_dir("real/sub");
    std::filesystem::create_directory_symlink(host("real"), host("link"));
    map_drive('C', "link");
    enter("real/sub");

    EXPECT_EQ(pc::current_drive(), 2);
    EXPECT_EQ(directory_of(3), "SUB");
}

// However its entry spells it, a root is held as its real path, with the working
// directory inside it or not.
TEST_F(DriveMapping, ARootIsHeldAsItsRealPathHoweverItIsSpelled) {
    struct Case {
        const char* name;
        const char* spelled;    // below the fixture's directory
        const char* real;       // the root's real directory, below the fixture's
        const char* working;    // entered, below the fixture's directory
        const char* directory;  // the current directory of drive C
    };
    const Case cases[] = {
        {"plain, the working directory inside", "real", "real", "real/sub", "SUB"},
        {"plain, the working directory outside", "real", "real", "elsewhere", ""},
        {"with a slash at its end", "real/", "real", "real/sub", "SUB"},
        {"with a doubled slash", "real//sub/..", "real", "real/sub", "SUB"},
        {"with . and ..", "real/./sub/..", "real", "real/sub", "SUB"},
        {"through a link, inside", "link", "real", "real/sub", "SUB"},
        {"through a link, outside", "link", "real", "elsewhere", ""},
        {"a link whose name starts the working directory's", "rea", "elsewhere", "real/sub", ""},
        {"its own working directory", "real/sub", "real/sub", "real/sub", ""},
    };
    make_dir("real/sub");
    make_dir("elsewhere");
    std::filesystem::create_directory_symlink(host("real"), host("link"));
    std::filesystem::create_directory_symlink(host("elsewhere"), host("rea"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char* real = realpath(host(c.real).c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        const std::string expected = real;
        free(real);
        setenv("DOS_DRIVE_C", host(c.spelled).c_str(), 1);
        setenv("PWD", host(c.working).c_str(), 1);
        enter(c.working);
        ASSERT_NE(posix::drive_root(2), nullptr);
        EXPECT_EQ(std::string(posix::drive_root(2)), expected);
        EXPECT_EQ(pc::current_drive(), 2);
        EXPECT_EQ(directory_of(3), c.directory);
    }
}

// A directory's lookup opens the directory the path names, however it is spelled, and
// tells its place as any lookup does.
TEST_F(DriveMapping, ADirectoryLookupOpensTheNamedDirectory) {
    struct Case {
        const char* name;
        const char* dos_path;
        int opened;  // open_named_directory's answer; -1: the lookup finds nothing
    };
    const Case cases[] = {
        {"as the host spells it", "C:\\QD\\Display", 0},
        {"in another letter case", "C:\\qd\\DISPLAY", 0},
        {"with . and ..", "C:\\QD\\.\\Display\\..\\Display", 0},
        {"relative to the current directory", "QD\\Display", 0},
        {"a file", "C:\\QD\\Display\\FILE.TXT", ENOTDIR},
        {"missing", "C:\\QD\\None", -1},
    };
    make_dir("c/QD/Display");
    make_file("c/QD/Display/FILE.TXT", "x");
    map_drive('C', "c");
    enter("c");
    struct stat wanted;
    ASSERT_EQ(stat(host("c/QD/Display").c_str(), &wanted), 0);
    const std::string wanted_host = std::string(posix::drive_root(2)) + "/QD/Display";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posix::HostPath place = posix::resolve_dos_directory(c.dos_path);
        ASSERT_EQ(place.error, 0);
        EXPECT_EQ(place.exists, c.opened != -1);
        if (c.opened == -1) continue;
        posix::DirectoryHandle handle;
        EXPECT_EQ(posix::open_named_directory(place, &handle), c.opened);
        if (c.opened != 0) continue;
        EXPECT_EQ(std::string(place.host), wanted_host);
        struct stat found;
        ASSERT_EQ(fstat(handle.fd(), &found), 0);
        EXPECT_EQ(found.st_ino, wanted.st_ino);
        EXPECT_EQ(found.st_dev, wanted.st_dev);
    }
}

TEST_F(DriveMapping, TheShellsLogicalDirectoryCountsThroughALinkInsideTheDrive) {
    make_dir("c");
    make_dir("outside/deeper");
    std::filesystem::create_directory_symlink(host("outside"), host("c/Linked"));
    setenv("DOS_DRIVE_C", host("c").c_str(), 1);
    setenv("PWD", host("c/Linked/deeper").c_str(), 1);
    enter("outside/deeper");

    EXPECT_EQ(pc::current_drive(), 2);
    EXPECT_EQ(directory_of(3), "LINKED\\DEEPER");
}

// A host directory below the drive root whose DOS form is exactly length bytes:
// components of nine letters, the last one shorter.
std::string directory_of_length(size_t length) {
    std::string dos;
    while (dos.size() < length) {
        if (!dos.empty()) dos += '/';
        size_t left = length - dos.size();
        dos += std::string(left < 9 ? left : 9, 'd');
    }
    return dos;
}

struct LongDirectoryCase {
    const char* name;
    size_t length;  // of the directory as DOS shows it
    bool fits;
};

const LongDirectoryCase long_directory_cases[] = {
    {"beyond_what_dos_itself_keeps", 64, true},
    {"filling_the_buffer_with_its_nul", pc::current_directory_size - 1, true},
    {"one_byte_more_than_the_buffer", pc::current_directory_size, false},
    {"far_beyond_the_buffer", 300, false},
};

class LongCurrentDirectory : public DriveFixture,
                             public ::testing::WithParamInterface<LongDirectoryCase> {};

// A directory is never cut short, or relative names would land in another directory.
TEST_P(LongCurrentDirectory, IsWholeOrRefused) {
    const LongDirectoryCase& c = GetParam();
    std::string deep = directory_of_length(c.length);
    ASSERT_EQ(deep.size(), c.length);
    make_dir("c/" + deep);
    map_drive('C', "c");
    enter("c/" + deep);

    char buffer[pc::current_directory_size + 16];
    memset(buffer, 'x', sizeof buffer);
    pc::DosResult result = pc::current_directory(3, buffer);
    if (c.fits) {
        ASSERT_EQ(result.error, 0);
        std::string expected = upper(deep);
        for (char& byte : expected)
            if (byte == '/') byte = '\\';
        EXPECT_EQ(std::string(buffer), expected);
    } else {
        EXPECT_EQ(result.error, pc::dos_invalid_drive);
    }
    EXPECT_EQ(buffer[pc::current_directory_size], 'x') << "nothing written past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Drives, LongCurrentDirectory, ::testing::ValuesIn(long_directory_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    const char* dos_path;
    int error;  // the errno of the walk
    bool exists;
    const char* host;  // below the temporary directory, when error is 0
};

const NameCase name_cases[] = {
    {"exact_spelling", "C:\\QD\\Display\\QDNOD1.clr", 0, true, "c/QD/Display/QDNOD1.clr"},
    {"any_letter_case", "c:\\qd\\DISPLAY\\qdnod1.CLR", 0, true, "c/QD/Display/QDNOD1.clr"},
    {"forward_slashes", "C:/QD/DISPLAY/QDNOD1.CLR", 0, true, "c/QD/Display/QDNOD1.clr"},
    {"mixed_separators", "C:\\QD/DISPLAY\\QDNOD1.CLR", 0, true, "c/QD/Display/QDNOD1.clr"},
    {"doubled_separators", "C:\\QD\\\\DISPLAY\\QDNOD1.CLR", 0, true, "c/QD/Display/QDNOD1.clr"},
    {"dot_stays", "C:\\.\\QD\\.\\DISPLAY\\.\\QDNOD1.CLR", 0, true, "c/QD/Display/QDNOD1.clr"},
    {"dot_dot_goes_up", "C:\\QD\\DISPLAY\\..\\..\\SYSOP.DAT", 0, true, "c/sysop.dat"},
    {"dot_dot_at_the_root_stays", "C:\\..\\SYSOP.DAT", 0, true, "c/sysop.dat"},
    {"a_long_run_of_dot_dot", "C:\\QD\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\SYSOP.DAT",
     0, true, "c/sysop.dat"},
    {"dot_dot_then_down_again", "C:\\..\\..\\QD\\DISPLAY\\QDNOD1.CLR", 0, true,
     "c/QD/Display/QDNOD1.clr"},
    {"relative_to_the_current_directory", "DISPLAY\\QDNOD1.CLR", 0, true,
     "c/QD/Display/QDNOD1.clr"},
    {"relative_on_a_named_drive", "C:DISPLAY\\QDNOD1.CLR", 0, true, "c/QD/Display/QDNOD1.clr"},
    {"dot_dot_from_the_current_directory", "..\\SYSOP.DAT", 0, true, "c/sysop.dat"},
    {"from_the_root_of_the_current_drive", "\\SYSOP.DAT", 0, true, "c/sysop.dat"},
    {"the_root", "C:\\", 0, true, "c"},
    {"a_directory", "C:\\QD\\DISPLAY", 0, true, "c/QD/Display"},
    {"missing_last_name_as_spelled", "C:\\QD\\New.Txt", 0, false, "c/QD/New.Txt"},
    {"missing_directory", "C:\\NODIR\\X.TXT", ENOENT, false, ""},
    {"a_missing_directory_deeper_down", "C:\\QD\\NODIR\\X.TXT", ENOENT, false, ""},
    {"a_file_as_directory", "C:\\SYSOP.DAT\\X", ENOTDIR, false, ""},
    {"an_unmapped_drive", "Q:\\X", ENOENT, false, ""},
    {"an_empty_path", "", ENOENT, false, ""},
};

class NameResolution : public DriveFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameResolution, FindsTheHostEntry) {
    const NameCase& c = GetParam();
    make_dir("c/QD/Display");
    make_file("c/QD/Display/QDNOD1.clr");
    make_file("c/sysop.dat");
    map_drive('C', "c");
    enter("c/QD");

    posix::HostPath found = posix::resolve_dos_path(c.dos_path);

    EXPECT_EQ(found.error, c.error);
    if (c.error != 0) return;
    EXPECT_EQ(found.exists, c.exists);
    EXPECT_EQ(found.host, host(c.host));
}

INSTANTIATE_TEST_SUITE_P(Names, NameResolution, ::testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveMapping, TheExactSpellingWinsOverOtherLetterCases) {
    make_dir("c");
    make_file("c/readme.txt", "lower");
    make_file("c/README.TXT", "upper");
    make_file("c/ReadMe.Txt", "mixed");
    map_drive('C', "c");

    EXPECT_EQ(posix::resolve_dos_path("C:\\README.TXT").host, host("c/README.TXT"));
    EXPECT_EQ(posix::resolve_dos_path("C:\\ReadMe.Txt").host, host("c/ReadMe.Txt"));
    EXPECT_EQ(posix::resolve_dos_path("C:\\Readme.txt").host, host("c/README.TXT"))
        << "without the exact spelling, the first in byte order";
}

// Two directories that differ only in letter case (drv/Bbs and drv/bbs), the program run
// in the second: paths along the working directory resolve into it, as the current
// directory's full path that the file channels form ("C:\BBS\FILE") names it.
struct TwinCase {
    const char* name;
    const char* working_directory;  // below the drive
    const char* dos_path;
    const char* host;  // below the drive
};

const TwinCase twin_cases[] = {
    {"full_path_of_the_current_directory", "bbs", "C:\\BBS\\FILE", "bbs/FILE"},
    {"from_the_root_of_the_current_drive", "bbs", "\\BBS\\FILE", "bbs/FILE"},
    {"relative_to_the_current_directory", "bbs", "FILE", "bbs/FILE"},
    {"down_again_after_dot_dot", "bbs", "..\\BBS\\FILE", "bbs/FILE"},
    {"the_other_twin_as_working_directory", "Bbs", "C:\\BBS\\FILE", "Bbs/FILE"},
    {"deeper_in_the_current_directory", "bbs/Node", "C:\\BBS\\NODE\\FILE", "bbs/Node/FILE"},
    {"a_parent_of_the_current_directory", "bbs/Node", "C:\\BBS\\FILE", "bbs/FILE"},
    {"elsewhere_the_first_in_byte_order", "other", "C:\\BBS\\FILE", "Bbs/FILE"},
};

class CaseTwins : public DriveFixture, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(CaseTwins, ThePathAlongTheWorkingDirectoryTakesItsNames) {
    const TwinCase& c = GetParam();
    make_dir("drv/Bbs/Node");
    make_dir("drv/bbs/Node");
    make_dir("drv/other");
    map_drive('C', "drv");
    enter(std::string("drv/") + c.working_directory);

    posix::HostPath found = posix::resolve_dos_path(c.dos_path);

    EXPECT_EQ(found.error, 0);
    EXPECT_FALSE(found.exists);
    EXPECT_EQ(found.host, host(std::string("drv/") + c.host));
}

INSTANTIATE_TEST_SUITE_P(Names, CaseTwins, ::testing::ValuesIn(twin_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveMapping, ALinkInsideTheDriveIsFollowedWhereverItPoints) {
    make_dir("c");
    make_dir("outside");
    make_file("outside/Target.Txt", "linked");
    std::filesystem::create_directory_symlink(host("outside"), host("c/Link"));
    map_drive('C', "c");

    posix::HostPath found = posix::resolve_dos_path("C:\\LINK\\TARGET.TXT");
    EXPECT_EQ(found.error, 0);
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.host, host("c/Link/Target.Txt"));
    EXPECT_EQ(posix::resolve_dos_path("C:\\LINK\\..\\..\\X").parent, host("c"))
        << "'..' through a link goes back lexically and stops at the root";
}

}  // namespace

// The working directory removed: no drive's current directory can be told, so every
// path that depends on one fails, while full paths still resolve.
TEST_F(DriveMapping, AWorkingDirectoryThatIsGoneLeavesNoCurrentDirectory) {
    make_dir("c/NODE1");
    make_dir("d");
    make_file("c/ROOT.TXT");
    map_drive('C', "c");
    map_drive('D', "d");
    enter("c/NODE1");
    ASSERT_EQ(rmdir(host("c/NODE1").c_str()), 0);
    posix::reload_drives();

    char buffer[pc::current_directory_size];
    for (uint8_t drive : {0, 3, 4})
        EXPECT_EQ(pc::current_directory(drive, buffer).error, pc::dos_invalid_drive) << int(drive);
    struct Case {
        const char* dos_path;
        int error;
    };
    const Case cases[] = {
        {"FILE.TXT", posix::current_directory_unknown},
        {"C:FILE.TXT", posix::current_directory_unknown},
        {"D:FILE.TXT", posix::current_directory_unknown},
        {"\\ROOT.TXT", posix::current_directory_unknown},
        {"C:\\ROOT.TXT", 0},
        {"C:\\NODE1\\FILE.TXT", ENOENT},
    };
    for (const Case& c : cases) {
        posix::HostPath found = posix::resolve_dos_path(c.dos_path);
        EXPECT_EQ(found.error, c.error) << c.dos_path;
        if (c.error == 0) {
            EXPECT_EQ(found.host, host("c/ROOT.TXT"));
        }
    }
}

// What the lookup hands on: the directory holding the entry, open, and the entry's
// status with links followed, so the open needs no second walk.
TEST_F(DriveMapping, TheLookupHandsOnTheOpenDirectoryAndTheStatus) {
    make_dir("c/QD/Display");
    make_file("c/QD/Display/qdnod1.clr", "record");
    std::filesystem::create_symlink(host("c/QD/Display/missing"), host("c/QD/Display/LINK"));
    map_drive('C', "c");

    posix::HostPath found = posix::resolve_dos_path("C:\\QD\\DISPLAY\\QDNOD1.CLR");
    ASSERT_EQ(found.error, 0);
    ASSERT_TRUE(found.directory.is_open());
    struct stat through_directory;
    ASSERT_EQ(fstatat(found.directory.fd(), found.name, &through_directory, 0), 0);
    EXPECT_TRUE(found.has_status);
    EXPECT_EQ(found.status.st_ino, through_directory.st_ino);
    EXPECT_EQ(found.status.st_size, 6);

    posix::HostPath link = posix::resolve_dos_path("C:\\QD\\DISPLAY\\link");
    EXPECT_EQ(link.error, 0);
    EXPECT_TRUE(link.exists) << "a link whose target is missing is there by name";
    EXPECT_FALSE(link.has_status);
    EXPECT_STREQ(link.name, "LINK");
}

// Paths beyond what the lookup holds (more names than a path can have, a name longer
// than a host name can be) fail cleanly, never cut short into another path: the lookup
// says ENAMETOOLONG, an open "path not found".
TEST_F(DriveMapping, APathBeyondTheLimitsFailsCleanly) {
    make_dir("c");
    make_file("c/X");
    map_drive('C', "c");
    std::string many_names = "C:\\";
    for (int i = 0; i < 600; ++i) many_names += ".\\";
    many_names += "X";
    const std::string long_name = "C:\\" + std::string(300, 'N');
    for (const std::string& dos_path : {many_names, long_name}) {
        posix::HostPath found = posix::resolve_dos_path(dos_path.c_str());
        EXPECT_EQ(found.error, ENAMETOOLONG) << dos_path.size();
        EXPECT_EQ(pc::open_file(dos_path.c_str(), pc::Access::read).error, pc::dos_path_not_found);
    }
    EXPECT_EQ(posix::resolve_dos_path("C:\\.\\.\\X").error, 0) << "a few dots are fine";
}

// DOS paths never reach outside a mapped drive's root: ".." at the root stays there,
// whatever the separators and however many ".." follow one another.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/drives/dos_paths.h"
#include "tests/posix/drive_fixture.h"

namespace {

class PathContainment : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        make_dir("d/NODE1/SUB");
        make_file("d/SECRET.TXT", "inside");
        make_file("SECRET.TXT", "outside the drive");
        map_drive('D', "d");
        enter("d/NODE1/SUB");
    }
};

TEST_F(PathContainment, DotDotNeverLeavesTheRoot) {
    struct Case {
        const char* name;
        std::string dos_path;
        std::string host;  // below the temporary directory
    };
    std::string many_up;
    for (int i = 0; i < 200; ++i) many_up += "..\\";
    Case cases[] = {
        {"'..' at the root", "D:\\..\\SECRET.TXT", "d/SECRET.TXT"},
        {"'..' past the root from the current directory", "..\\..\\..\\..\\SECRET.TXT",
         "d/SECRET.TXT"},
        {"mixed separators", "D:/..\\../.\\..//SECRET.TXT", "d/SECRET.TXT"},
        {"a long run of '..'", "D:\\" + many_up + "SECRET.TXT", "d/SECRET.TXT"},
        {"drive-relative '..'", "D:..\\..\\..\\SECRET.TXT", "d/SECRET.TXT"},
        {"down and up again", "D:\\NODE1\\SUB\\..\\..\\..\\..\\SECRET.TXT", "d/SECRET.TXT"},
        {"'..' in the middle stays below", "D:\\NODE1\\..\\NODE1\\SUB", "d/NODE1/SUB"},
        {"the root through '..'", "D:\\..", "d"},
    };
    for (const Case& c : cases) {
        posix::HostPath path = posix::resolve_dos_path(c.dos_path.c_str());
        ASSERT_EQ(path.error, 0) << c.name;
        EXPECT_TRUE(path.exists) << c.name;
        EXPECT_EQ(path.host, host(c.host)) << c.name;
    }
}

TEST_F(PathContainment, AMissingNameAfterDotDotIsPlacedInsideTheRoot) {
    posix::HostPath path = posix::resolve_dos_path("D:\\..\\..\\NEW.TXT");
    ASSERT_EQ(path.error, 0);
    EXPECT_FALSE(path.exists);
    EXPECT_EQ(path.host, host("d/NEW.TXT"));
    EXPECT_EQ(path.parent, host("d"));
}

TEST_F(PathContainment, HostAbsolutePathsAreNamesOnTheDrive) {
    // "/tmp/..." is a DOS path from the drive's root, never the host's /tmp.
    std::string outside = host("SECRET.TXT");
    posix::HostPath path = posix::resolve_dos_path(outside.c_str());
    EXPECT_NE(path.host, outside);
    if (path.error == 0) {
        EXPECT_EQ(std::string(path.host).compare(0, host("d").size(), host("d")), 0);
    }
}

}  // namespace

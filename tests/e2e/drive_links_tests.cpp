// Symbolic links against the writes of both programs: a link at a file's name or on the way
// to it that leads outside the drive is refused with 75 and a hint naming it, and the file
// outside keeps its bytes; a link that stays inside the drive still works. The door's
// links appear when its interpreter runs: COMSPEC names a script that erases as doscmd
// would and plants them then.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/door_files.h"
#include "e2e/drive.h"

namespace {

using e2e::bbs;
using e2e::clr;
using e2e::node;

const std::string victim_bytes = "a file outside the drive\n";

// The interpreter as a script on the drive: erases the display files, then runs planting.
void install_planting_interpreter(const e2e::Drive& drive, const std::string& planting) {
    drive.write("PLANT.SH", "#!/bin/sh\nrm -f QD/DISPLAY/QDNOD1.*\n" + planting + "\n");
    chmod(drive.host("PLANT.SH").c_str(), 0755);
}

struct DoorCase {
    const char* name;
    std::string planting;  // shell text run in the drive's root after the erase
    bool refused;          // else the door writes its record
    const char* hint;      // a part of the hint on standard error
};

void PrintTo(const DoorCase& row, std::ostream* out) { *out << row.name; }

class DoorLinks : public ::testing::TestWithParam<DoorCase> {};

TEST_P(DoorLinks, WriteOnlyInsideTheDrive) {
    e2e::Drive drive;
    toolkit::TempDrive outside(toolkit::DriveNames::exact, "tolva-outside");
    outside.write("VICTIM", victim_bytes);
    e2e::lay_out_door_node(drive);
    std::string planting = GetParam().planting;
    for (size_t at; (at = planting.find("$OUT")) != std::string::npos;)
        planting.replace(at, 4, outside.root());
    // The script runs in the node directory: the planting is made from the root.
    install_planting_interpreter(drive, "cd .. && " + planting);
    toolkit::ProgramRun run = drive.run("tolva", node, "", {"COMSPEC=C:\\PLANT.SH"});

    EXPECT_EQ(outside.read("VICTIM"), victim_bytes);
    EXPECT_EQ(outside.list(""), std::vector<std::string>{"VICTIM"}) << "a file made outside";
    if (GetParam().refused) {
        EXPECT_EQ(run.exit_code, 75) << run.output << run.errors;
        EXPECT_NE(run.output.find("Path/File access error"), std::string::npos) << run.output;
        EXPECT_NE(run.errors.find(drive.host(clr)), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(GetParam().hint), std::string::npos) << run.errors;
    } else {
        EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
        EXPECT_NE(drive.read(node + "/SHOWN/QDNOD1.CLR").find("NODE 1:John Doe"),
                  std::string::npos);
    }
}

// A link to a file that is there is a display file the erase left; a link to a missing
// file is a name that appeared after the erase, refused wherever it leads, as the new file
// is made at the name itself; a directory on the way that leads out is refused.
const char* const outside = "outside the mapped drives";
const char* const left = "still there after the erase";
const char* const appeared = "appeared where a new file was made";
const DoorCase door_cases[] = {
    {"link_at_the_name_to_a_file_outside", "ln -s $OUT/VICTIM QD/DISPLAY/QDNOD1.CLR", true, left},
    {"link_at_the_name_to_a_missing_file_outside", "ln -s $OUT/NEW QD/DISPLAY/QDNOD1.CLR", true,
     appeared},
    {"relative_link_climbing_out", "ln -s ../../../$(basename $OUT)/NEW QD/DISPLAY/QDNOD1.CLR",
     true, appeared},
    {"display_directory_a_link_outside", "rm -r QD/DISPLAY && ln -s $OUT QD/DISPLAY", true,
     outside},
    {"link_inside_the_drive_to_a_missing_file", "ln -s ../../NODE1/MIRROR QD/DISPLAY/QDNOD1.CLR",
     true, appeared},
    {"display_directory_a_link_inside_the_drive",
     "mkdir NODE1/SHOWN && rm -r QD/DISPLAY && ln -s ../NODE1/SHOWN QD/DISPLAY", false, ""},
};

INSTANTIATE_TEST_SUITE_P(DriveLinks, DoorLinks, ::testing::ValuesIn(door_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The set-up's files planted as links before it runs: the batch file and sysop.dat.
TEST(DriveLinks, TheSetUpAppendsToNoFileOutsideTheDrive) {
    struct Case {
        const char* name;
        std::string link;  // in the node directory
    };
    const Case cases[] = {{"batch file", "QDINIT.BAT"}, {"sysop file", "sysop.dat"}};
    for (const Case& c : cases) {
        e2e::Drive drive;
        toolkit::TempDrive outside(toolkit::DriveNames::exact, "tolva-outside");
        outside.write("VICTIM", victim_bytes);
        drive.make_directory(node);
        drive.write(node + "/QDINIT.BAT", "@ECHO OFF\r\n");
        if (c.link == "sysop.dat") unlink(drive.host(node + "/QDINIT.BAT").c_str());
        std::string link = drive.host(node + "/" + c.link);
        unlink(link.c_str());
        ASSERT_EQ(symlink((outside.root() + "/VICTIM").c_str(), link.c_str()), 0) << c.name;
        // The interpreter erases sysop.dat: the planted one is put back by a script.
        install_planting_interpreter(drive, "ln -sf " + outside.root() + "/VICTIM " + link);
        toolkit::ProgramRun run =
            drive.run("tolvacfg", node, e2e::sysop_keys, {"COMSPEC=C:\\PLANT.SH"});
        EXPECT_EQ(run.exit_code, 75) << c.name << "\n" << run.output << run.errors;
        EXPECT_EQ(outside.read("VICTIM"), victim_bytes) << c.name;
        EXPECT_NE(run.errors.find(link), std::string::npos) << c.name << ": " << run.errors;
    }
}

}  // namespace

// A name planted in the display directory between the door's erase check and its create:
// another user, who may write only that directory, plants a symbolic link, a hard link or
// a file while the door (root) is held at the create (strace delays that call). The create
// is exclusive: the door writes nothing, ends with 75 and names the file; no byte outside
// the display directory changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/fault_injection.h"
#include "e2e/strace_run.h"

namespace {

using e2e::clr;
using e2e::node;

const std::string victim_bytes = "Sysop Sam\r\n";
const char* const planter_id = "--reuid=65534";

// The node, a victim file the door's user may write (and the planter may link to), and a
// display directory open to the planter.
void lay_out(const e2e::Drive& drive) {
    e2e::lay_out_door_node(drive);
    chmod(drive.root().c_str(), 0755);  // the planter may pass through, not write
    drive.write(node + "/VICTIM.DAT", victim_bytes);
    chmod(drive.host(node + "/VICTIM.DAT").c_str(), 0666);
    chmod(drive.host("QD/DISPLAY").c_str(), 0777);
}

// The interpreter: erases as doscmd would, then leaves the planter running as another
// user; it plants after a pause, while the door is held at its create.
void install_planting_interpreter(const e2e::Drive& drive, const std::string& planting) {
    std::string planter = "sleep 0.5; cd '" + drive.root() + "/QD/DISPLAY' && " + planting;
    drive.write("CMD.SH", "#!/bin/sh\ncd '" + drive.root() +
                              "' || exit 1\nrm -f QD/DISPLAY/QDNOD1.*\n"
                              "/usr/bin/setpriv " +
                              planter_id + " --regid=65534 --clear-groups /bin/sh -c " +
                              e2e::shell_quoted(planter) + " </dev/null >/dev/null 2>&1 &\n");
    chmod(drive.host("CMD.SH").c_str(), 0755);
}

// Which openat of the door's own process is the exclusive create of QDNOD1.CLR (1 = the
// first), 0 when a clean run makes none.
int create_call_number() {
    e2e::FaultRow row;
    row.call = "openat";
    row.program = "tolva";
    row.directory = node;
    row.lay_out = lay_out;
    std::vector<std::vector<std::string>> calls = e2e::calls_of_clean_run(row);
    if (calls.empty()) return 0;
    for (size_t i = 0; i < calls[0].size(); ++i)
        if (calls[0][i].find("QDNOD1.CLR") != std::string::npos &&
            calls[0][i].find("O_EXCL") != std::string::npos)
            return static_cast<int>(i + 1);
    return 0;
}

struct PlantCase {
    const char* name;
    std::string planting;  // shell text run in the display directory
};

void PrintTo(const PlantCase& row, std::ostream* out) { *out << row.name; }

class PlantedName : public ::testing::TestWithParam<PlantCase> {};

TEST_P(PlantedName, IsNeverWrittenThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take another user id";
    if (e2e::strace_missing()) GTEST_SKIP() << "strace is not installed";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    int create = create_call_number();
    ASSERT_GT(create, 0) << "no exclusive create of QDNOD1.CLR in a clean run";

    e2e::Drive drive;
    lay_out(drive);
    std::string planting = GetParam().planting;
    for (size_t at; (at = planting.find("$NODE")) != std::string::npos;)
        planting.replace(at, 5, drive.host(node));
    install_planting_interpreter(drive, planting);
    std::string timeout = std::filesystem::relative("/usr/bin/timeout", BUILD_DIR).string();
    toolkit::ProgramRun run =
        drive.run(timeout, node, "", {"COMSPEC=C:\\CMD.SH"},
                  {"-k", "2", "30", e2e::strace_path(), "-qq", "-o", "/dev/null", "-e",
                   "inject=openat:delay_enter=2000000:when=" + std::to_string(create), "-E",
                   e2e::untraced_leak_checks(), toolkit::build_path("tolva")});

    EXPECT_EQ(run.exit_code, 75) << run.output << run.errors;
    EXPECT_NE(run.output.find("Path/File access error in module TOLVA"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(e2e::added), std::string::npos);
    EXPECT_EQ(drive.read(node + "/SYSOP.DAT"), victim_bytes);
    EXPECT_EQ(drive.read(node + "/VICTIM.DAT"), victim_bytes);
    EXPECT_EQ(drive.list("QD/DISPLAY"), std::vector<std::string>{"QDNOD1.CLR"})
        << "only the planted name";
    EXPECT_NE(run.errors.find(drive.host(clr)), std::string::npos) << run.errors;
}

const PlantCase plant_cases[] = {
    {"symbolic_link_to_the_sysop_file", "ln -s $NODE/SYSOP.DAT QDNOD1.CLR"},
    {"hard_link_to_a_writable_file", "ln $NODE/VICTIM.DAT QDNOD1.CLR"},
    {"plain_file", "printf planted > QDNOD1.CLR"},
};

INSTANTIATE_TEST_SUITE_P(Race, PlantedName, ::testing::ValuesIn(plant_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

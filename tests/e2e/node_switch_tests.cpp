// The door's node on its command line: each node's display files and data line, nodes run
// side by side on one drive, the display node, every wrong switch touching nothing, and
// the host hint's line appended to the file --hints names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"

namespace {

namespace fs = std::filesystem;

const std::string display = toolkit::display_directory;

std::string node_directory(int node) { return "NODE" + std::to_string(node); }
std::string caller_of(int node) { return "Caller On" + std::to_string(node); }
std::string display_file(const std::string& name, const char* extension) {
    return display + "/" + name + extension;
}

void lay_out_node(const e2e::Drive& drive, int node) {
    drive.make_directory(display);
    drive.make_directory(node_directory(node));
    drive.write(node_directory(node) + "/SYSOP.DAT", "Sysop Sam\r\n");
    drive.write(node_directory(node) + "/DOOR.SYS",
                toolkit::drop_file(caller_of(node), "Oslo", "38400"));
}

std::string literal(const std::string& text) {
    return std::regex_replace(text, std::regex("[\\[\\]]"), "\\$&") + "\r\n";
}

// Whether the file holds exactly one whole record: node's data line about the caller.
bool holds_record(const std::string& file, int node, const std::string& caller) {
    std::string line = "      [0-9]{2}:[0-9]{2}:[0-9]{2}  NODE " + std::to_string(node) + ":" +
                       caller + "   From:Oslo   COM1:38400\r\n";
    std::regex record(literal(e2e::box_top) + literal(e2e::box_side) + line +
                      literal(e2e::box_side) + literal(e2e::box_bottom));
    return std::regex_match(file, record);
}

std::string added(const std::string& name) {
    return "\xFE Last Caller Added to " + name + " Files.\r\n";
}

// Every file under the drive's root with its bytes (links as their target's name).
std::map<std::string, std::string> snapshot(const e2e::Drive& drive) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(drive.root())) {
        std::string name = fs::relative(entry.path(), drive.root()).string();
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = drive.read(name);
        else
            files[name] = "(directory)";
    }
    return files;
}

// The door run to its end in a directory of the drive, killed after a minute.
toolkit::ProgramRun run_door(const e2e::Drive& drive, const std::string& directory,
                             const std::vector<std::string>& arguments) {
    toolkit::ProgramStart start = drive.start_of("tolva", directory);
    start.arguments = arguments;
    start.time_limit_seconds = 60;
    return toolkit::run_program(start);
}

std::string host_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(NodeSwitch, EachFormOfTheNodeNamesItsFilesAndDataLine) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int node;
        std::string files;  // the display files' name
    };
    const Case cases[] = {
        {"no switch: node 1", {}, 1, "QDNOD1"},
        {"-N 2", {"-N", "2"}, 2, "QDNOD2"},
        {"-n2", {"-n2"}, 2, "QDNOD2"},
        {"--node=12", {"--node=12"}, 12, "QDNOD12"},
        {"--node 12", {"--node", "12"}, 12, "QDNOD12"},
        {"leading zeros", {"-N", "007"}, 7, "QDNOD7"},
        {"the highest node", {"-N999"}, 999, "QDNOD999"},
        {"a display node", {"-N", "3", "-F", "1"}, 3, "QDNOD1"},
        {"a long display node", {"--display-node=12", "-N", "2"}, 2, "QDNOD12"},
        {"keep parses and changes nothing yet", {"-N", "2", "-K", "1"}, 2, "QDNOD2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        lay_out_node(drive, 1);
        drive.write(display_file(c.files, ".CLR"), "old\r\n");
        drive.write(display_file(c.files, ".BBS"), "old\r\n");
        toolkit::ProgramRun run = run_door(drive, node_directory(1), c.arguments);
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        EXPECT_EQ(run.output, added(c.files));
        EXPECT_EQ(run.errors, "");
        std::string file = drive.read(display_file(c.files, ".CLR"));
        EXPECT_TRUE(holds_record(file, c.node, caller_of(1))) << file;
        EXPECT_EQ(drive.read(display_file(c.files, ".BBS")), file);
        EXPECT_EQ(drive.list(display).size(), 2u);
    }
}

// The erase of one node's files takes no other node's: QDNOD1.* leaves QDNOD12.CLR.
TEST(NodeSwitch, NodesOneTwoAndTwelveSideBySideKeepTheirOwnLastCaller) {
    const int nodes[] = {1, 2, 12};
    e2e::Drive drive;
    for (int node : nodes) lay_out_node(drive, node);
    drive.write(display_file("QDNOD3", ".CLR"), "node 3's own\r\n");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string caller_suffix = " R" + std::to_string(round);
        for (int node : nodes)
            drive.write(node_directory(node) + "/DOOR.SYS",
                        toolkit::drop_file(caller_of(node) + caller_suffix, "Oslo", "38400"));
        std::vector<toolkit::RunningProgram> doors;
        for (int node : nodes) {
            toolkit::ProgramStart start = drive.start_of("tolva", node_directory(node));
            start.arguments = {"-N", std::to_string(node)};
            start.time_limit_seconds = 60;
            doors.push_back(toolkit::start_program(start));
        }
        for (size_t i = 0; i < doors.size(); ++i) {
            ASSERT_TRUE(doors[i].started());
            toolkit::ProgramRun run = doors[i].finish();
            std::string name = "QDNOD" + std::to_string(nodes[i]);
            EXPECT_EQ(run.exit_code, 0) << run.errors;
            EXPECT_NE(run.output.find(added(name)), std::string::npos) << run.output;
        }
        for (int node : nodes) {
            std::string name = "QDNOD" + std::to_string(node);
            for (const char* extension : {".CLR", ".BBS"}) {
                std::string file = drive.read(display_file(name, extension));
                EXPECT_TRUE(holds_record(file, node, caller_of(node) + caller_suffix))
                    << name << extension << ":\n"
                    << file;
            }
        }
        EXPECT_EQ(drive.read(display_file("QDNOD3", ".CLR")), "node 3's own\r\n");
        EXPECT_EQ(drive.list(display).size(), 7u);
    }
}

TEST(NodeSwitch, EveryWrongSwitchIsNamedAndTouchesNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;  // after "tolva: "
    };
    const std::string range = "' (a number from 1 to 999)";
    const Case cases[] = {
        {{"-N", "0"}, "invalid node '0" + range},
        {{"-N", "1000"}, "invalid node '1000" + range},
        {{"-N", "x"}, "invalid node 'x" + range},
        {{"--node=1000"}, "invalid node '1000" + range},
        {{"-N"}, "option '-N' needs a value"},
        {{"-D"}, "option '-D' needs a value"},
        {{"--drop-file"}, "option '--drop-file' needs a value"},
        {{"-K", "100"}, "invalid number of callers to keep '100' (a number from 1 to 99)"},
        {{"-F", "0"}, "invalid display node '0" + range},
        {{"-Q", "2"}, "unknown option '-Q'"},
        {{"--nod=2"}, "unknown option '--nod=2'"},
        {{"-N", "2", "2"}, "unexpected argument '2'"},
        {{"--hints"}, "option '--hints' needs a value"},
        {{"--hints=H.LOG", "-N", "0"}, "invalid node '0" + range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        e2e::Drive drive;
        lay_out_node(drive, 1);
        std::map<std::string, std::string> before = snapshot(drive);
        toolkit::ProgramRun run = run_door(drive, node_directory(1), c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "tolva: " + c.line + "\nTry 'tolva --help' for more information.\n");
        EXPECT_EQ(snapshot(drive), before) << "nothing on the drive changed";
    }
}

// A run whose drop file is missing fails with a host hint: with --hints it goes to the
// file, which is made readable by its owner only, and a second run adds a line.
TEST(NodeSwitch, TheHintsFileIsMadeForItsOwnerAndAppendedTo) {
    e2e::Drive drive;
    lay_out_node(drive, 2);
    fs::remove(drive.host(node_directory(2) + "/DOOR.SYS"));
    drive.make_directory("LOGS");
    std::string hints = drive.host("LOGS") + "/tolva-hints.log";  // a host path
    toolkit::ProgramRun plain = run_door(drive, node_directory(2), {"-N", "2"});
    ASSERT_EQ(plain.exit_code, 53);
    ASSERT_NE(plain.errors, "") << "a hint on standard error without --hints";
    for (int run_number = 1; run_number <= 2; ++run_number) {
        SCOPED_TRACE(run_number);
        toolkit::ProgramRun run =
            run_door(drive, node_directory(2), {"-N", "2", "--hints=" + hints});
        EXPECT_EQ(run.exit_code, 53);
        EXPECT_EQ(run.errors, "") << "the hint went to the file, not to standard error";
        std::string lines;
        for (int i = 0; i < run_number; ++i) lines += plain.errors;
        EXPECT_EQ(host_file(hints), lines);
        struct stat status {};
        ASSERT_EQ(stat(hints.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
}

// A symbolic link in the hints file's last name is refused, whether it leads to a file
// or nowhere: exit 2, nothing written through it, nothing made.
TEST(NodeSwitch, AHintsFileThatIsALinkIsRefused) {
    for (bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file");
        e2e::Drive drive;
        lay_out_node(drive, 1);
        std::string target = drive.root() + "/TARGET.LOG";
        if (!dangling) drive.write("TARGET.LOG", "kept\n");
        std::string link = drive.root() + "/HINTS.LOG";
        fs::create_symlink(target, link);
        toolkit::ProgramRun run = run_door(drive, node_directory(1), {"--hints", link});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "tolva: cannot append host hints to '" + link +
                                  "'\nTry 'tolva --help' for more information.\n");
        EXPECT_EQ(drive.exists("TARGET.LOG"), !dangling);
        if (!dangling) {
            EXPECT_EQ(drive.read("TARGET.LOG"), "kept\n");
        }
        EXPECT_TRUE(drive.list(display).empty()) << "the door did not run";
    }
}

}  // namespace

// The drop-file readers on the scripted platform: what each form gives the caller value
// (whole lines, the port of each form, the joined DORINFO name), the files cut short,
// and which file a directory's place leads to.
#include <string>
#include <vector>

#include "door/drop_file.h"
#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;

using DropFileTest = ChannelTest;

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

struct ReaderCase {
    const char* name;
    DropForm form;
    std::vector<std::string> lines;
    std::string port, speed, caller, town;
};

struct ReadCaller {
    Outcome outcome;
    std::string port, speed, name, town;
};

ReadCaller read_caller(DropForm form, const std::string& bytes) {
    fake::add_file("C:\\DROP.TXT", bytes);
    ReadCaller read;
    read.outcome = run_door([&] {
        Caller caller{1, ByteString(), ByteString(), ByteString(), ByteString()};
        open_channel("C:DROP.TXT", 1, ChannelMode::input);
        read_drop_file(form, 1, caller);
        read.port = text_of(caller.port);
        read.speed = text_of(caller.speed);
        read.name = text_of(caller.name);
        read.town = text_of(caller.town);
    });
    return read;
}

const std::vector<std::string> door32_telnet = {
    "2", "5", "38400", "Mystic BBS v1.12", "12", "Kari Nordmann", "kari", "20", "60", "1", "2"};
const std::vector<std::string> dorinfo_lines = {"TOLVA BBS",        "SAM", "SYSOP", "COM1",
                                                "38400 BAUD,N,8,1", "0",   "KARI",  "NORDMANN",
                                                "BERGEN",           "1",   "30",    "60"};

TEST_F(DropFileTest, EachFormFillsTheCaller) {
    std::vector<std::string> door32_local = door32_telnet;
    door32_local[0] = "0";
    std::vector<std::string> door32_serial = door32_telnet;
    door32_serial[0] = "1";
    std::vector<std::string> dorinfo_local = dorinfo_lines;
    dorinfo_local[3] = "COM0";
    dorinfo_local[4] = "0 BAUD,N,8,1";
    std::vector<std::string> dorinfo_alias = dorinfo_lines;
    dorinfo_alias[6] = "Darkstar";
    dorinfo_alias[7] = "";
    std::vector<std::string> dorinfo_padded = dorinfo_lines;
    dorinfo_padded[6] = "  KARI ";
    dorinfo_padded[7] = " NORDMANN  ";
    dorinfo_padded[4] = "57600";
    const std::vector<std::string> door_sys = {
        "COM2", "19200", "8", "1", "19200", "Y", "Y", "Y", "Y", "Kari Nordmann", "Molde, NO"};
    const ReaderCase cases[] = {
        {"DOOR32.SYS over telnet", DropForm::door32_sys, door32_telnet, "TELNET:", "38400",
         "Kari Nordmann", ""},
        {"DOOR32.SYS local", DropForm::door32_sys, door32_local, "LOCAL:", "38400", "Kari Nordmann",
         ""},
        {"DOOR32.SYS serial", DropForm::door32_sys, door32_serial, "COM:", "38400", "Kari Nordmann",
         ""},
        {"DORINFO, names joined", DropForm::dorinfo, dorinfo_lines, "COM1:", "38400",
         "KARI NORDMANN", "BERGEN"},
        {"DORINFO local", DropForm::dorinfo, dorinfo_local, "COM0:", "0", "KARI NORDMANN",
         "BERGEN"},
        {"DORINFO, an alias and no last name", DropForm::dorinfo, dorinfo_alias, "COM1:", "38400",
         "Darkstar", "BERGEN"},
        {"DORINFO, blanks around and a bare speed", DropForm::dorinfo, dorinfo_padded,
         "COM1:", "57600", "KARI NORDMANN", "BERGEN"},
        {"DOOR.SYS by items, COM2 given its colon", DropForm::door_sys, door_sys, "COM2:", "19200",
         "Kari Nordmann", "Molde"},
    };
    for (const ReaderCase& c : cases) {
        fresh_machine();
        ReadCaller read = read_caller(c.form, crlf_lines(c.lines));
        EXPECT_TRUE(ended_with(read.outcome, "")) << c.name;
        EXPECT_EQ(read.port, c.port) << c.name;
        EXPECT_EQ(read.speed, c.speed) << c.name;
        EXPECT_EQ(read.name, c.caller) << c.name;
        EXPECT_EQ(read.town, c.town) << c.name;
    }
}

TEST_F(DropFileTest, ChainTxtGivesRealNameSpeedAndPort) {
    std::vector<std::string> lines = {"1",
                                      "KARI",
                                      "Kari Nordmann",
                                      "",
                                      "30",
                                      "F",
                                      "0.00",
                                      "01/02/27",
                                      "80",
                                      "25",
                                      "50",
                                      "0",
                                      "0",
                                      "1",
                                      "1",
                                      "3600.00",
                                      "C:\\WWIV\\GFILES\\",
                                      "C:\\WWIV\\DATA\\",
                                      "270102.LOG",
                                      "38400",
                                      "2",
                                      "TOLVA BBS",
                                      "SAM"};
    ReadCaller read = read_caller(DropForm::chain_txt, crlf_lines(lines));
    EXPECT_TRUE(ended_with(read.outcome, ""));
    EXPECT_EQ(read.port, "COM2:");
    EXPECT_EQ(read.speed, "38400");
    EXPECT_EQ(read.name, "Kari Nordmann");
    EXPECT_EQ(read.town, "");

    fresh_machine();
    lines[19] = "KB";  // a local logon
    lines[20] = "0";
    read = read_caller(DropForm::chain_txt, crlf_lines(lines));
    EXPECT_EQ(read.port, "COM0:");
    EXPECT_EQ(read.speed, "KB");
}

TEST_F(DropFileTest, PortsOfTheFormComGetAColonOthersStay) {
    const struct {
        const char* port;
        const char* shown;
    } cases[] = {{"COM1", "COM1:"}, {"com12", "com12:"}, {"COM1:", "COM1:"},
                 {"COM", "COM"},    {"COMX", "COMX"},    {"TELNET", "TELNET"}};
    for (const auto& c : cases) {
        fresh_machine();
        std::string shown;
        Outcome outcome = run_door([&] {
            ByteString port;
            port = bytes_of(c.port);
            mend_com_port(port);
            shown = text_of(port);
        });
        EXPECT_TRUE(ended_with(outcome, "")) << c.port;
        EXPECT_EQ(shown, c.shown) << c.port;
    }
}

TEST_F(DropFileTest, FilesCutShortEndInInputPastEnd) {
    const struct {
        const char* name;
        DropForm form;
        size_t lines_kept;
        const std::vector<std::string>& lines;
    } cases[] = {
        {"DOOR32.SYS without its name", DropForm::door32_sys, 5, door32_telnet},
        {"DOOR32.SYS empty", DropForm::door32_sys, 0, door32_telnet},
        {"DORINFO without its town", DropForm::dorinfo, 8, dorinfo_lines},
        {"DORINFO without its speed", DropForm::dorinfo, 4, dorinfo_lines},
        {"CHAIN.TXT of three lines", DropForm::chain_txt, 3, dorinfo_lines},
    };
    for (const auto& c : cases) {
        fresh_machine();
        std::vector<std::string> kept(c.lines.begin(), c.lines.begin() + c.lines_kept);
        ReadCaller read = read_caller(c.form, crlf_lines(kept));
        EXPECT_TRUE(ended_with(read.outcome, "Input past end of file")) << c.name;
    }
}

struct ProbeCase {
    const char* name;
    uint16_t node;
    std::vector<std::string> present;  // files in C:\NODE2
    std::string chosen;
    DropForm form;
};

TEST_F(DropFileTest, ADirectoryLeadsToTheFirstFormPresent) {
    const std::string dir = "C:\\NODE2\\";
    const ProbeCase cases[] = {
        {"DOOR.SYS first",
         2,
         {"CHAIN.TXT", "DOOR32.SYS", "DOOR.SYS"},
         "DOOR.SYS",
         DropForm::door_sys},
        {"then DOOR32.SYS",
         2,
         {"CHAIN.TXT", "DORINFO2.DEF", "DOOR32.SYS"},
         "DOOR32.SYS",
         DropForm::door32_sys},
        {"then the node's DORINFO",
         2,
         {"CHAIN.TXT", "DORINFO1.DEF", "DORINFO2.DEF"},
         "DORINFO2.DEF",
         DropForm::dorinfo},
        {"then DORINFO1.DEF",
         2,
         {"CHAIN.TXT", "DORINFO1.DEF", "DORINFO3.DEF"},
         "DORINFO1.DEF",
         DropForm::dorinfo},
        {"then CHAIN.TXT", 2, {"CHAIN.TXT", "DORINFO3.DEF"}, "CHAIN.TXT", DropForm::chain_txt},
        {"node 12's DORINFO has the letter C",
         12,
         {"DORINFO1.DEF", "DORINFOC.DEF"},
         "DORINFOC.DEF",
         DropForm::dorinfo},
        {"none: DOOR.SYS, whose open fails", 2, {"DORINFO3.DEF"}, "DOOR.SYS", DropForm::door_sys},
        {"a directory named DOOR.SYS is passed over",
         2,
         {"DOOR.SYS\\X", "CHAIN.TXT"},
         "CHAIN.TXT",
         DropForm::chain_txt},
    };
    for (const ProbeCase& c : cases) {
        fresh_machine();
        fake::add_directory("C:\\NODE2");
        for (const std::string& file : c.present) fake::add_file(dir + file, "");
        std::string chosen;
        DropForm form = DropForm::door_sys;
        Outcome outcome = run_door([&] {
            DoorOptions options;
            options.node = c.node;
            options.drop_place = "C:\\NODE2";
            DropFile found = find_drop_file(options);
            chosen = text_of(found.name);
            form = found.form;
        });
        EXPECT_TRUE(ended_with(outcome, "")) << c.name;
        EXPECT_EQ(chosen, dir + c.chosen) << c.name;
        EXPECT_EQ(form, c.form) << c.name;
    }
}

TEST_F(DropFileTest, ANamedFileIsReadByItsNamesForm) {
    const struct {
        const char* place;
        DropForm form;
    } cases[] = {
        {"C:\\NODE2\\DOOR32.SYS", DropForm::door32_sys},
        {"C:\\NODE2\\door32.sys", DropForm::door32_sys},
        {"C:\\NODE2\\DORINFO7.DEF", DropForm::dorinfo},
        {"C:\\NODE2\\chain.txt", DropForm::chain_txt},
        {"C:\\NODE2\\DOOR.SYS", DropForm::door_sys},
        {"C:\\NODE2\\NODE2.SYS", DropForm::door_sys},
        {"C:\\NODE2\\XDOOR32.SYS", DropForm::door_sys},
        {"C:DORINFO1.DEF", DropForm::dorinfo},
    };
    for (const auto& c : cases) {
        fresh_machine();
        DropForm form = DropForm::door_sys;
        std::string chosen;
        Outcome outcome = run_door([&] {
            DoorOptions options;
            options.drop_place = bytes_of(c.place);
            DropFile found = find_drop_file(options);
            chosen = text_of(found.name);
            form = found.form;
        });
        EXPECT_TRUE(ended_with(outcome, "")) << c.place;
        EXPECT_EQ(chosen, c.place) << c.place;
        EXPECT_EQ(form, c.form) << c.place;
    }
}

TEST_F(DropFileTest, TheNodesDorinfoAsPackagesNameIt) {
    // A digit for nodes 1-9, A for node 10 on (Synchronet's hexadecimal digit, the door
    // kits' letters up to Z for 35), DORINFO1.DEF beyond.
    const struct {
        uint16_t node;
        const char* name;
    } cases[] = {{1, "DORINFO1.DEF"},  {9, "DORINFO9.DEF"},  {10, "DORINFOA.DEF"},
                 {15, "DORINFOF.DEF"}, {35, "DORINFOZ.DEF"}, {36, "DORINFO1.DEF"},
                 {999, "DORINFO1.DEF"}};
    const char* every_name[] = {"DORINFO1.DEF", "DORINFO9.DEF", "DORINFOA.DEF", "DORINFOF.DEF",
                                "DORINFOZ.DEF"};
    for (const auto& c : cases) {
        fresh_machine();
        for (const char* name : every_name) fake::add_file(std::string("C:\\NODE\\") + name, "");
        std::string chosen;
        Outcome outcome = run_door([&] {
            DoorOptions options;
            options.node = c.node;
            options.drop_place = "C:\\NODE";
            chosen = text_of(find_drop_file(options).name);
        });
        EXPECT_TRUE(ended_with(outcome, "")) << c.node;
        EXPECT_EQ(chosen, std::string("C:\\NODE\\") + c.name) << c.node;
    }
}

}  // namespace

// The node in the door's names: the display files, their side names and the ERASE
// command of the display node, and the record's data line of the caller's node.
#include <gtest/gtest.h>

#include <string>

#include "door/door.h"
#include "door/node_files.h"
#include "e2e/door_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;

TEST(NodeFiles, TheDisplayNodeNamesTheFilesAndTheErase) {
    struct Case {
        uint16_t node, display_node;  // display_node 0: none given
        std::string name, side_name;
    };
    const Case cases[] = {
        {1, 0, "QDNOD1", "QDNEW1"},       {2, 0, "QDNOD2", "QDNEW2"}, {12, 0, "QDNOD12", "QDNEW12"},
        {999, 0, "QDNOD999", "QDNEW999"}, {3, 1, "QDNOD1", "QDNEW1"}, {1, 12, "QDNOD12", "QDNEW12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorOptions options;
        options.node = c.node;
        options.display_node = c.display_node;
        NodeFiles files = node_files(options);
        EXPECT_EQ(std::string(files.name), c.name);
        EXPECT_EQ(std::string(files.clr), "C:\\QD\\DISPLAY\\" + c.name + ".CLR");
        EXPECT_EQ(std::string(files.bbs), "C:\\QD\\DISPLAY\\" + c.name + ".BBS");
        EXPECT_EQ(std::string(files.side_clr), "C:\\QD\\DISPLAY\\" + c.side_name + ".CLR");
        EXPECT_EQ(std::string(files.side_bbs), "C:\\QD\\DISPLAY\\" + c.side_name + ".BBS");
        EXPECT_EQ(std::string(files.erase_command), "ERASE C:\\QD\\DISPLAY\\" + c.name + ".*");
    }
}

class NodeRecordTest : public ChannelTest {};

TEST_F(NodeRecordTest, TheDataLineNamesTheCallersNode) {
    const std::string clr = "C:\\QD\\DISPLAY\\QDNOD1.CLR";
    for (uint16_t node : {1, 2, 12, 100, 999}) {
        SCOPED_TRACE(node);
        fresh_machine();
        fake::add_directory("C:\\QD\\DISPLAY");
        Outcome outcome = run_door([&] {
            open_channel(bytes_of(clr), 2, ChannelMode::append);
            Caller caller{node, ByteString("COM1:"), ByteString("14400"), ByteString("Ann"),
                          ByteString("Oslo")};
            write_caller_list(2, caller, nullptr, 0);
            close_all();
        });
        EXPECT_TRUE(ended_with(outcome, ""));
        EXPECT_EQ(fake::file_bytes(clr), e2e::box_top + "\r\n" + e2e::box_side + "\r\n" +
                                             "      12:00:00  NODE " + std::to_string(node) +
                                             ":Ann   From:Oslo   COM1:14400\r\n" + e2e::box_side +
                                             "\r\n" + e2e::box_bottom + "\r\n");
    }
}

}  // namespace

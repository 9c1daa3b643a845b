// The README's shell blocks and the manual pages' examples run as printed, in order, on an
// empty temporary root standing for /srv: the installed programs are the build's, found
// through PATH, and the blocks that install (sudo) are left out. What the recipes promise
// is then on the drive.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_pane.h"
#include "support/program_run.h"
#include "support/temp_drive.h"

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The ```sh blocks of a Markdown text, but those that install.
std::vector<std::string> markdown_shell_blocks(const std::string& text) {
    std::vector<std::string> blocks;
    std::istringstream in(text);
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line == "```sh") {
            inside = true;
            block.clear();
        } else if (inside && line == "```") {
            inside = false;
            if (block.find("sudo ") == std::string::npos) blocks.push_back(block);
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

// The .EX to .EE blocks of a manual page's EXAMPLES that work on /srv (the others are
// DOS lines), with the roff escapes they use turned back into their characters.
std::vector<std::string> manual_examples(const std::string& page) {
    std::vector<std::string> blocks;
    std::istringstream in(page);
    std::string line, block;
    bool in_examples = false, inside = false;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) in_examples = line == ".SH EXAMPLES";
        if (!in_examples) continue;
        if (line == ".EX") {
            inside = true;
            block.clear();
        } else if (line == ".EE") {
            inside = false;
            if (block.find("/srv/") != std::string::npos) blocks.push_back(block);
        } else if (inside) {
            block += line + "\n";
        }
    }
    for (std::string& text : blocks)
        text = replaced(replaced(replaced(text, "\\-", "-"), "\\(aq", "'"), "\\e", "\\");
    return blocks;
}

struct ScriptRun {
    int status = -1;
    std::string output;
};

// The blocks as one shell script (stopping at the first failing command) in root, /srv
// standing for root; standard input is typed_input.
ScriptRun run_blocks(const std::vector<std::string>& blocks, const toolkit::TempDrive& root,
                     const std::string& typed_input) {
    std::string script = "set -e\n";
    for (const std::string& block : blocks) script += block;
    root.write("recipe.sh", replaced(script, "/srv/", root.root() + "/"));
    root.write("typed", typed_input);
    std::string command = "cd " + e2e::shell_quoted(root.root()) + " && env -i PATH=" +
                          e2e::shell_quoted(std::string(BUILD_DIR) + ":/usr/bin:/bin") +
                          " HOME=" + e2e::shell_quoted(root.root()) +
                          " timeout 60 sh recipe.sh < typed > output 2>&1";
    ScriptRun run;
    int status = system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = root.read("output");
    return run;
}

TEST(RecipesTest, TheReadmesShellBlocksRunAsPrinted) {
    std::vector<std::string> blocks =
        markdown_shell_blocks(file_text(std::string(SOURCE_DIR) + "/README.md"));
    ASSERT_GE(blocks.size(), 3u) << "quick start, the door's try, the display files";
    toolkit::TempDrive root(toolkit::DriveNames::exact, "tolva-recipes");
    ScriptRun run = run_blocks(blocks, root, "Sysop Sam\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(root.read("bbs/NODE1/SYSOP.DAT"), "Sysop Sam\r\n");
    EXPECT_NE(root.read("bbs/NODE1/QDINIT.BAT").find("Tolva"), std::string::npos);
    std::string record = root.read("bbs/QD/DISPLAY/QDNOD1.BBS");
    EXPECT_NE(record.find("NODE 1:Kari Nordmann   From:Bergen   COM1:38400\r\n"), std::string::npos)
        << record;
    EXPECT_NE(run.output.find("  NODE 1:Kari Nordmann"), std::string::npos)
        << "the record shown in UTF-8: " << run.output;
    // The edit recipe's round trip leaves the drop file as it was.
    EXPECT_EQ(root.read("bbs/NODE1/DOOR.SYS").substr(0, 15), "COM1:\r\n38400\r\n8");
    EXPECT_EQ(root.read("bbs/NODE1/DOOR.SYS").find('\n', 7), 13u);
}

TEST(RecipesTest, TheManualPagesExamplesRunAsPrinted) {
    struct Case {
        const char* page;
        std::string typed;
        std::string sysop_file;
        std::string record;  // in QDNOD1.BBS; "": the page writes none
        size_t start_lines;  // "Tolva" lines in QDINIT.BAT
    };
    const Case cases[] = {
        {"tolva.1", "", "Sysop Sam\r\n", "NODE 1:Kari   From:Bergen   COM1:38400\r\n", 1},
        {"tolvacfg.1", "Sam Sysop\n", "Sysop Sam\r\n", "", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> blocks =
            manual_examples(file_text(std::string(SOURCE_DIR) + "/man/" + c.page));
        ASSERT_FALSE(blocks.empty()) << c.page;
        toolkit::TempDrive root(toolkit::DriveNames::exact, "tolva-recipes");
        ScriptRun run = run_blocks(blocks, root, c.typed);
        ASSERT_EQ(run.status, 0) << c.page << ": " << run.output;
        EXPECT_EQ(root.read("bbs/NODE1/SYSOP.DAT"), c.sysop_file) << c.page;
        if (!c.record.empty()) {
            EXPECT_NE(root.read("bbs/QD/DISPLAY/QDNOD1.BBS").find(c.record), std::string::npos)
                << c.page;
        }
        std::string batch = root.read("bbs/NODE1/QDINIT.BAT");
        size_t lines = 0;
        for (size_t at = batch.find("Tolva\r\n"); at != std::string::npos;
             at = batch.find("Tolva\r\n", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.start_lines) << c.page << ": " << batch;
    }
}

}  // namespace

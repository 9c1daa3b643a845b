// The door's files and texts on a test drive: the node directory it runs in, the display
// files it writes with the lines of their box, its status text, the set-up's prompt, and
// (drop files come from the shared toolkit's builder, support/drop_file.h).
#pragma once
#include <string>
#include <vector>

#include "services/version.h"
#include "support/display_files.h"
#include "support/drop_file.h"

namespace e2e {

const std::string node = "NODE1";  // the working directory: C:SYSOP.dat and C:DOOR.SYS are here
const std::string clr = toolkit::display_clr;
const std::string bbs = toolkit::display_bbs;
const std::string added = "\xFE Last Caller Added to QDNOD1 Files.\r\n";
const std::string prompt = "Enter YOUR Caller Name [first letter capital] :";
const std::string lock_file = ".tolva.lock";  // in each drive's root: the run lock

// The sysop of the tests' nodes: the name, SYSOP.DAT as the set-up writes it, and the
// keys that type the name into the set-up.
const std::string sysop_name = "Sysop Sam";
const std::string sysop_line = sysop_name + "\r\n";
const std::string sysop_keys = sysop_name + "\r";

// The box around a record's data line, each line without its CR LF.
const std::string box_top = "    \xC9" + std::string(2, '\xCD') + "[ Registered - I made it! ]" +
                            std::string(37, '\xCD') + "\xBB";
const std::string box_side = "    \xB3" + std::string(66, ' ') + "\xB3";
const std::string box_bottom = "    \xC8" + std::string(41, '\xCD') +
                               "[ TOLVA v" TOLVA_VERSION " ]" + std::string(10, '\xCD') + "\xBC";

// The data lines (without their CR LF) of a display file that is one whole box, newest
// first; {"<not a list>"} for a file whose box lines are not the door's.
inline std::vector<std::string> box_data_lines(const std::string& file) {
    const std::string head = box_top + "\r\n" + box_side + "\r\n";
    const std::string tail = box_side + "\r\n" + box_bottom + "\r\n";
    if (file.size() < head.size() + tail.size() || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
        return {"<not a list>"};
    std::vector<std::string> lines;
    size_t end = file.size() - tail.size();
    for (size_t at = head.size(); at < end;) {
        size_t line_end = file.find("\r\n", at);
        lines.push_back(file.substr(at, line_end - at));
        at = line_end + 2;
    }
    return lines;
}

}  // namespace e2e

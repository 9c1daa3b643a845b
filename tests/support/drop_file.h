// Drop files of the DOOR.SYS kind as the tests and benchmarks write them: the port, the
// speed, the node, the flags, the caller's name and where the caller is from, then the
// rest of the usual 52 lines, with the line end and the last line end asked for.
#pragma once
#include <string>
#include <vector>

namespace toolkit {

constexpr int door_lines = 11;      // the lines the door reads
constexpr int drop_file_size = 52;  // the lines of a whole DOOR.SYS

enum class LastLineEnd { written, missing };

// What a drop file holds and how its lines end.
struct DropFile {
    std::string name;                         // line 10
    std::string from;                         // line 11
    std::string speed = "14400";              // lines 2 and 5
    std::string node = "1";                   // line 4
    int line_count = door_lines;              // door_lines to drop_file_size
    std::string line_end = "\r\n";            // "\n" as Unix BBSes may write it
    LastLineEnd last = LastLineEnd::written;  // the last line's end
};

std::vector<std::string> drop_file_lines(const DropFile& file);
std::string drop_file(const DropFile& file);

// The same with the usual node and CR LF line ends.
std::vector<std::string> drop_file_lines(const std::string& name, const std::string& from,
                                         const std::string& speed = "14400",
                                         int line_count = door_lines);
std::string drop_file(const std::string& name, const std::string& from,
                      const std::string& speed = "14400", int line_count = door_lines);

// The lines, each ended by line_end (the last one only when written).
std::string lines_text(const std::vector<std::string>& lines, const std::string& line_end,
                       LastLineEnd last = LastLineEnd::written);
// The lines with CR LF.
std::string crlf_lines(const std::vector<std::string>& lines,
                       LastLineEnd last = LastLineEnd::written);

}  // namespace toolkit

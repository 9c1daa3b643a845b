// Drop files of the DOOR.SYS kind as the tests and benchmarks write them: the port, the
// speed twice, the flags, the caller's name and where the caller is from, then the rest
// of the usual 52 lines.
#pragma once
#include <string>
#include <vector>

namespace toolkit {

constexpr int door_lines = 11;      // the lines the door reads
constexpr int drop_file_size = 52;  // the lines of a whole DOOR.SYS

// The first line_count lines (door_lines to drop_file_size) of a drop file.
std::vector<std::string> drop_file_lines(const std::string& name, const std::string& from,
                                         const std::string& speed = "14400",
                                         int line_count = door_lines);

enum class LastLineEnd { written, missing };

// The lines, each ended by CR LF (the last one only when written).
std::string crlf_lines(const std::vector<std::string>& lines,
                       LastLineEnd last = LastLineEnd::written);

// The first line_count lines of a drop file as its bytes.
std::string drop_file(const std::string& name, const std::string& from,
                      const std::string& speed = "14400", int line_count = door_lines);

}  // namespace toolkit

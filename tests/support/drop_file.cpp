// Drop files of the DOOR.SYS kind (see drop_file.h).
#include "support/drop_file.h"

namespace toolkit {

namespace {

// Lines 12 to 52: phone numbers, password, security level, times, the dates and flags.
const char* const later_lines[drop_file_size - door_lines] = {
    "555-1212", "555-3434", "SECRET", "30", "12", "12/22/26", "3600", "60",   "GR", "24", "Y", "",
    "",         "",         "",       "0",  "0",  "0",        "0",    "9999", "1",  "0",  "0", "0",
    "12/22/26", "",         "",       "",   "",   "0",        "",     "",     "Y",  "N",  "Y", "7",
    "0",        "12/22/26", "",       "Y",  "N"};

}  // namespace

std::vector<std::string> drop_file_lines(const DropFile& file) {
    std::vector<std::string> lines = {"COM1:", file.speed, "8", file.node, file.speed, "Y",
                                      "Y",     "Y",        "Y", file.name, file.from};
    for (int i = door_lines; i < file.line_count && i < drop_file_size; ++i)
        lines.push_back(later_lines[i - door_lines]);
    return lines;
}

std::string drop_file(const DropFile& file) {
    return lines_text(drop_file_lines(file), file.line_end, file.last);
}

std::vector<std::string> drop_file_lines(const std::string& name, const std::string& from,
                                         const std::string& speed, int line_count) {
    return drop_file_lines({.name = name, .from = from, .speed = speed, .line_count = line_count});
}

std::string drop_file(const std::string& name, const std::string& from, const std::string& speed,
                      int line_count) {
    return drop_file({.name = name, .from = from, .speed = speed, .line_count = line_count});
}

std::string lines_text(const std::vector<std::string>& lines, const std::string& line_end,
                       LastLineEnd last) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || last == LastLineEnd::written) text += line_end;
    }
    return text;
}

std::string crlf_lines(const std::vector<std::string>& lines, LastLineEnd last) {
    return lines_text(lines, "\r\n", last);
}

}  // namespace toolkit

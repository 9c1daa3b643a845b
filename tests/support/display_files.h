// The door's display files as every kind of test names them: below a test drive's root
// ('/' between names, which both kinds of drive take), and as the full DOS path on
// drive C that the scripted platform's files are named by.
#pragma once
#include <string>

namespace toolkit {

const std::string display_directory = "QD/DISPLAY";
const std::string display_clr = display_directory + "/QDNOD1.CLR";
const std::string display_bbs = display_directory + "/QDNOD1.BBS";

// "C:\QD\DISPLAY\QDNOD1.CLR" for "QD/DISPLAY/QDNOD1.CLR".
inline std::string on_drive_c(const std::string& drive_path) {
    std::string path = "C:\\" + drive_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace toolkit

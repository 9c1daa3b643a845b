// doscmd, the stand-in command interpreter: "doscmd /C <command line>" carries out one
// command on the DOS drives (see platform/posix/dos_paths.h) and always ends with exit
// code 0. It knows ERASE and its twin DEL; any other command is a bad command.
// The command line is split here into words and never reaches a shell.
// "doscmd --help" (or -h) says what it is, "doscmd --version" its version.

#include <string.h>

#include <string>
#include <vector>

#include "platform/posix/dos_paths.h"
#include "platform/posix/doscmd/commands.h"
#include "platform/posix/doscmd/messages.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (!is_blank(c)) {
            word += c;
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The command line of "/C text..." (also "/Ctext"), or false when there is none.
bool command_line(int argc, char** argv, std::string* line) {
    if (argc < 2 || argv[1][0] != '/' || posix::upper_ascii(argv[1][1]) != 'C') return false;
    *line = argv[1] + 2;
    for (int i = 2; i < argc; ++i) {
        if (!line->empty()) *line += ' ';
        *line += argv[i];
    }
    return true;
}

void carry_out(const std::string& line) {
    std::vector<std::string> words = words_of(line);
    if (words.empty()) return;
    std::string command = words[0];
    for (char& c : command) c = posix::upper_ascii(c);
    std::vector<std::string> parameters(words.begin() + 1, words.end());
    if (command == "ERASE" || command == "DEL")
        doscmd::erase_command(parameters);
    else
        doscmd::say(doscmd::Message::bad_command);
}

bool asks_for_help(int argc, char** argv) {
    return argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0);
}

bool asks_for_version(int argc, char** argv) {
    return argc == 2 && strcmp(argv[1], "--version") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_help(argc, argv)) {
        doscmd::show_help();
        return 0;
    }
    if (asks_for_version(argc, argv)) {
        doscmd::show_version();
        return 0;
    }
    std::string line;
    if (command_line(argc, argv, &line)) carry_out(line);
    return 0;
}

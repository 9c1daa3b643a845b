// doscmd, the stand-in command interpreter: "doscmd /C <command line>" carries out one
// command on the DOS drives (see platform/posix/dos_paths.h) and always ends with exit
// code 0. It knows ERASE and its twin DEL; any other command is a bad command, and so
// is a command line longer than doscmd holds.
// The command line is split here into words and never reaches a shell.
// "doscmd --help" (or -h) says what it is, "doscmd --version" its version.

#include <string.h>

#include "platform/posix/doscmd/commands.h"
#include "platform/posix/doscmd/messages.h"
#include "platform/posix/drives/dos_paths.h"

namespace {

constexpr size_t most_words = 64;
constexpr size_t line_size = 8192;

// The words of a command line, split in place.
struct Words {
    char line[line_size];
    const char* word[most_words];
    size_t count;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// There is a command line: "/C text..." (also "/Ctext").
bool is_command(int argc, char** argv) {
    return argc >= 2 && argv[1][0] == '/' && posix::upper_ascii(argv[1][1]) == 'C';
}

// The words of the command line into words; false when they do not fit.
bool command_words(int argc, char** argv, Words* words) {
    size_t used = 0;
    words->count = 0;
    for (int i = 1; i < argc; ++i) {
        const char* text = i == 1 ? argv[1] + 2 : argv[i];
        while (*text != '\0') {
            while (is_blank(*text)) ++text;
            if (*text == '\0') break;
            size_t length = 0;
            while (text[length] != '\0' && !is_blank(text[length])) ++length;
            if (words->count == most_words || length + 1 > line_size - used) return false;
            memcpy(words->line + used, text, length);
            words->line[used + length] = '\0';
            words->word[words->count++] = words->line + used;
            used += length + 1;
            text += length;
        }
    }
    return true;
}

void carry_out(const Words& words) {
    if (words.count == 0) return;
    char command[8] = {};
    size_t length = strlen(words.word[0]);
    for (size_t i = 0; i < length && i < sizeof command - 1; ++i)
        command[i] = posix::upper_ascii(words.word[0][i]);
    bool known =
        length < sizeof command && (strcmp(command, "ERASE") == 0 || strcmp(command, "DEL") == 0);
    if (known)
        doscmd::erase_command(words.word + 1, words.count - 1);
    else
        doscmd::say(doscmd::Message::bad_command);
}

bool asks_for_help(int argc, char** argv) {
    return argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0);
}

bool asks_for_version(int argc, char** argv) {
    return argc == 2 && strcmp(argv[1], "--version") == 0;
}

Words words;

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
    if (!is_command(argc, argv)) return 0;
    if (command_words(argc, argv, &words))
        carry_out(words);
    else
        doscmd::say(doscmd::Message::bad_command);
    return 0;
}

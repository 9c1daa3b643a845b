// doscmd's texts and their output on standard output.
#include "platform/posix/doscmd/messages.h"

#include <errno.h>
#include <unistd.h>

#include <string>

#include "services/version.h"

namespace doscmd {
namespace {

struct Text {
    Message message;
    const char* text;
};

constexpr Text texts[] = {
    {Message::file_not_found, "File not found"},
    {Message::path_not_found, "Path not found"},
    {Message::invalid_drive, "Invalid drive"},
    {Message::access_denied, "Access denied"},
    {Message::bad_command, "Bad command or file name"},
    {Message::required_parameter_missing, "Required parameter missing"},
    {Message::too_many_parameters, "Too many parameters"},
    {Message::invalid_switch, "Invalid switch"},
};

void write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// What doscmd is, for "doscmd --help", and its version; Linux texts, so their lines end
// with LF.
constexpr char help_text[] =
    "Usage: doscmd /C COMMAND\n"
    "   or: doscmd [--help | --version]\n"
    "The stand-in DOS command interpreter of TOLVA on Linux. The door (tolva) and\n"
    "its set-up (tolvacfg) start it through COMSPEC, by default \\COMMAND.COM on the\n"
    "current drive, where a link to doscmd belongs. It carries out one ERASE or DEL\n"
    "command on the DOS drives that DOS_DRIVE_<L> entries map (with none, drive C\n"
    "is /), says \"Bad command or file name\" to any other, and always ends with 0.\n"
    "See tolva(1).\n";
constexpr char version_text[] =
    "doscmd " TOLVA_VERSION "\n" TOLVA_COPYRIGHT "\n" TOLVA_LICENSE "\n";

}  // namespace

void show_help() { write_all(help_text); }
void show_version() { write_all(version_text); }

void say(Message message, const char* detail) {
    std::string line;
    for (const Text& entry : texts)
        if (entry.message == message) line = entry.text;
    if (detail != nullptr) {
        line += " - ";
        line += detail;
    }
    line += "\r\n";
    write_all(line);
}

}  // namespace doscmd

// doscmd's texts and their output on standard output.
#include "platform/posix/doscmd/messages.h"

#include <string.h>

#include "platform/posix/fixed_text.h"
#include "platform/posix/write_all.h"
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

void show_help() { posix::write_all(1, help_text, strlen(help_text)); }
void show_version() { posix::write_all(1, version_text, strlen(version_text)); }

void say(Message message, const char* detail) {
    posix::FixedText<512> line;
    for (const Text& entry : texts)
        if (entry.message == message) line.append(entry.text);
    // A detail too long for the line is left out.
    if (detail != nullptr && strlen(detail) < 400) line.append(" - ").append(detail);
    line.append("\r\n");
    posix::write_all(1, line.c_str(), line.size());
}

void tell(const char* first, const char* second, const char* third, const char* fourth) {
    posix::FixedText<3 * 4096> line;
    line.append("doscmd: ");
    const char* const parts[] = {first, second, third, fourth};
    for (const char* part : parts) {
        for (; *part != '\0'; ++part) {
            unsigned char byte = static_cast<unsigned char>(*part);
            line.append(byte < 0x20 || byte == 0x7F ? '?' : *part);
        }
    }
    line.append('\n');
    if (line.fits()) posix::write_all(2, line.c_str(), line.size());
}

}  // namespace doscmd

// The Linux host's texts: lines end with LF (a lone LF ends a text line too), programs
// are named in lower case, and the usage's host lines: the options, the drive mapping and
// the command interpreter doscmd. Only the Linux build carries them.
#include "platform/pc.h"

namespace {

constexpr const char* synopsis[] = {"Usage: @ [--help | --version]", nullptr};
constexpr const char* naming[] = {
    "Files are named by DOS paths on DOS drives: C:NAME is NAME in the current",
    "directory of drive C, which is the working directory when drive C's root",
    "holds it, else the root. Names are looked up without regard to case.",
    nullptr,
};
constexpr const char* environment[] = {
    "  DOS_DRIVE_<L>=DIR  DIR is the root of drive L (A to Z); with no such",
    "                     entry at all, drive C is /",
    "  COMSPEC=PATH       the command interpreter as a DOS path; default",
    "                     \\COMMAND.COM on the current drive, a link to doscmd",
    nullptr,
};
constexpr const char* options[] = {
    "  -h, --help         show this text",
    "      --version      show the name and version",
    nullptr,
};
constexpr const char* exit_codes[] = {
    "2 for an argument it does not take; 255 also when another run kept the",
    "lock of drive C for 10 seconds.",
    nullptr,
};
constexpr const char* closing[] = {"See @(1).", nullptr};
constexpr const char* retry[] = {"Try '@ --help' for more information.", nullptr};

constexpr pc::HostHelp help = {synopsis, naming, environment, options, exit_codes, closing, retry};

}  // namespace

bool pc::lone_line_feed_ends_line() { return true; }
const char* pc::text_line_end() { return "\n"; }
bool pc::lower_case_program_names() { return true; }
const pc::HostHelp& pc::host_help() { return help; }
bool pc::slash_switches() { return false; }
bool pc::long_options() { return true; }

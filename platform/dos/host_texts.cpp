// The DOS host's texts: lines end in CR LF only, programs are named by their module name,
// and the usage's host lines: the /? switch and COMSPEC.
#include "platform/pc.h"

namespace {

constexpr const char* synopsis[] = {"Usage: @ [/?]", nullptr};
constexpr const char* naming[] = {nullptr};
constexpr const char* environment[] = {"  COMSPEC            the command interpreter", nullptr};
constexpr const char* options[] = {"  /?                 show this text", nullptr};
constexpr const char* exit_codes[] = {nullptr};
constexpr const char* closing[] = {nullptr};
constexpr const char* retry[] = {nullptr};

constexpr pc::HostHelp help = {synopsis, naming, environment, options, exit_codes, closing, retry};

}  // namespace

bool pc::lone_line_feed_ends_line() { return false; }
const char* pc::text_line_end() { return "\r\n"; }
bool pc::lower_case_program_names() { return false; }
const pc::HostHelp& pc::host_help() { return help; }
bool pc::slash_switches() { return true; }
bool pc::long_options() { return false; }

// Any tail but "/?" is ignored on DOS: no argument is ever wrong.
void pc::report_wrong_arguments(const char*) {}

// DOS writes no host hints.
pc::DosResult pc::direct_host_hints(const char*) { return {dos_invalid_function, 0}; }

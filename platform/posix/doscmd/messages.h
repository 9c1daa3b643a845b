// Every text doscmd shows, in one table. Each ends with CR LF, as DOS screens expect.
#pragma once

namespace doscmd {

enum class Message {
    file_not_found,
    path_not_found,
    invalid_drive,
    access_denied,  // followed by the file's name
    bad_command,
    required_parameter_missing,
    too_many_parameters,  // followed by the first extra parameter
    invalid_switch,       // followed by the switch
};

// Writes the message, then " - " and detail when detail is given, then CR LF, to
// standard output.
void say(Message message, const char* detail = nullptr);

// One line to standard error (LF-ended, Linux text): "doscmd: " and the parts joined, with
// control bytes as '?'.
void tell(const char* first, const char* second = "", const char* third = "",
          const char* fourth = "");

// What doscmd is and how it is reached, for "doscmd --help" (LF line ends).
void show_help();
// "doscmd 1.03" with the copyright and licence lines, for "doscmd --version".
void show_version();

}  // namespace doscmd

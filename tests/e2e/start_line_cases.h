// QDINIT.BAT before and after a set-up run, as both builds leave it: the start line added
// on a line of its own, and only where no line starts the door yet.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct StartLineCase {
    const char* name;
    std::string before;
    std::string after;
};

inline void PrintTo(const StartLineCase& row, std::ostream* out) { *out << row.name; }

inline std::vector<StartLineCase> start_line_cases() {
    return {
        {"line_end_first_after_a_last_line_without_one", "@echo off\r\nqd",
         "@echo off\r\nqd\r\nTolva\r\n"},
        {"line_end_first_before_a_closing_ctrl_z", "qd\x1a", "qd\r\nTolva\r\n"},
        {"a_start_line_already_there", "@echo off\r\nTolva\r\nqd\r\n",
         "@echo off\r\nTolva\r\nqd\r\n"},
        {"letter_case_and_blanks_around_it_aside", "qd\r\n  tOLVA\t\r\n", "qd\r\n  tOLVA\t\r\n"},
        {"a_start_line_last_without_a_line_end", "qd\r\nTOLVA", "qd\r\nTOLVA"},
        {"a_start_line_reading_from_nul", "qd\r\nTolva <NUL >>TOLVA.LOG\r\n",
         "qd\r\nTolva <NUL >>TOLVA.LOG\r\n"},
        {"the_programs_full_name_silenced", "@TOLVA.COM\r\n", "@TOLVA.COM\r\n"},
        {"other_commands_naming_the_door_start_nothing",
         "Tolva2\r\nrem Tolva\r\nTol va\r\nTOLVACFG\r\nTolva.bat\r\n",
         "Tolva2\r\nrem Tolva\r\nTol va\r\nTOLVACFG\r\nTolva.bat\r\nTolva\r\n"},
        {"a_start_line_after_a_line_of_300_bytes", std::string(300, 'x') + "\r\nTolva\r\n",
         std::string(300, 'x') + "\r\nTolva\r\n"},
        // The text after a Ctrl-Z is never read; the new line is written over it.
        {"a_start_line_after_a_ctrl_z_is_not_read", "qd\r\n\x1aTolva\r\n", "qd\r\nTolva\r\n\n"},
    };
}

}  // namespace e2e

// Path forming over arbitrary path bytes: open_channel with the input as the path.
//
// Properties: the run ends normally or with one of the errors that opening can give;
// every path handed to DOS is a full path "D:\..." of at most 127 bytes in upper case,
// free of the bytes that no DOS name may hold after the drive.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz/fuzz_check.h"
#include "services/byte_string.h"
#include "services/channels.h"
#include "services/program_frame.h"
#include "services/run_time_error.h"
#include "support/bytes.h"
#include "support/fake_files.h"
#include "support/fake_system.h"

namespace {

bool is_forbidden(unsigned char byte) {
    return byte < 0x20 || std::string("\"+,:;<=>[]|*?").find(char(byte)) != std::string::npos;
}

void check_full_path(const std::string& path) {
    if (path.empty()) return;  // a NUL drive byte: DOS is handed an empty name
    FUZZ_CHECK(path.size() >= 3 && path.size() <= 127);
    // The drive is the path's first byte upper-cased; one that names no drive is
    // DOS's to refuse.
    FUZZ_CHECK(!(path[0] >= 'a' && path[0] <= 'z'));
    FUZZ_CHECK(path[1] == ':');
    FUZZ_CHECK(path[2] == '\\' || path[2] == '/');
    for (size_t i = 3; i < path.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(path[i]);
        FUZZ_CHECK(!(byte >= 'a' && byte <= 'z'));
        FUZZ_CHECK(!is_forbidden(byte));
    }
}

bool is_open_error(RunTimeError error) {
    switch (error) {
    case RunTimeError::none:
    case RunTimeError::bad_file_name_or_number:
    case RunTimeError::bad_file_name:
    case RunTimeError::device_unavailable:
    case RunTimeError::file_not_found:
    case RunTimeError::path_not_found:
    case RunTimeError::path_file_access_error:
    case RunTimeError::permission_denied:
    case RunTimeError::too_many_files: return true;
    default: return false;
    }
}

}  // namespace

// The first byte picks the mode; the rest is the path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 + 32767) return 0;
    ChannelMode mode = data[0] & 1 ? ChannelMode::append : ChannelMode::input;
    std::string path(reinterpret_cast<const char*>(data + 1), size - 1);

    fake::reset_machine();
    fake::redirect_output(true);
    fake::add_file("C:\\NODE1\\DOOR.SYS", "COM1:\r\n");
    fake::add_directory("C:\\QD\\DISPLAY");
    fake::add_drive('D');
    fake::set_current_directory('C', "NODE1");

    int code = fake::run_program([&] {
        start_program("TOLVA   ");
        open_channel(toolkit::bytes_of(path), 1, mode);
        close_all();
        end_program();
    });
    FUZZ_CHECK(code == exit_code_of(current_error()));
    FUZZ_CHECK(is_open_error(current_error()));
    for (const fake::DosCall& call : fake::calls()) {
        if (call.kind == fake::Call::open || call.kind == fake::Call::create)
            check_full_path(call.path);
    }
    FUZZ_CHECK(fake::open_handles() == 0);
    return 0;
}

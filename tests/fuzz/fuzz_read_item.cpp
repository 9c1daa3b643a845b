// The item scanner over arbitrary file bytes: every item of a file read with read_item
// until the run ends, then one line appended to the same file.
//
// Properties: the run always ends (62 at the end of the items, or 5 for an item beyond
// 32767 bytes) with that error's exit code; no value holds a NUL or a Ctrl-Z; a Linux host
// reads the items that DOS reads from the bytes with CR LF for each lone LF; the appended
// text lands over the first Ctrl-Z of the last 128 bytes, else after the last byte, and
// nothing else changes.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "services/byte_string.h"
#include "services/channels.h"
#include "services/program_frame.h"
#include "services/run_time_error.h"
#include "support/bytes.h"
#include "support/fake_files.h"
#include "support/fake_system.h"

namespace {

const char file_path[] = "C:\\NODE1\\DOOR.SYS";

void check_value(const ByteString& value) {
    FUZZ_CHECK(value.length() >= 0);
    for (int16_t i = 0; i < value.length(); ++i) {
        FUZZ_CHECK(value[i] != 0x00);
        FUZZ_CHECK(value[i] != 0x1A);
    }
}

// Where an append writes: over the first Ctrl-Z of the last 128 bytes, else at the end.
std::string appended(const std::string& old, const std::string& text) {
    size_t position = old.size();
    for (size_t i = old.size() > 128 ? old.size() - 128 : 0; i < old.size(); ++i) {
        if (old[i] == '\x1A') {
            position = i;
            break;
        }
    }
    std::string result = old.substr(0, position) + text;
    if (position + text.size() < old.size()) result += old.substr(position + text.size());
    return result;
}

using toolkit::with_cr_lf;

struct ItemsRead {
    std::vector<std::string> items;
    RunTimeError error;
};

// Every item of a file of these bytes on the host given, until the run ends.
ItemsRead read_items(const std::string& bytes, fake::Host host) {
    fake::reset_machine();
    fake::set_host(host);
    fake::redirect_output(true);
    fake::add_file(file_path, bytes);
    fake::set_current_directory('C', "NODE1");
    static ItemsRead read;
    read.items.clear();
    static size_t size;
    size = bytes.size();
    int code = fake::run_program([] {
        start_program("TOLVA   ");
        open_channel("C:DOOR.SYS", 1, ChannelMode::input);
        for (;;) {
            ByteString item;
            read_item(1, item);
            check_value(item);
            read.items.emplace_back(reinterpret_cast<const char*>(item.bytes()),
                                    static_cast<size_t>(item.length()));
            // Every item takes at least one byte of the file.
            FUZZ_CHECK(read.items.size() <= size + 1);
        }
    });
    read.error = current_error();
    FUZZ_CHECK(code == exit_code_of(read.error));
    FUZZ_CHECK(read.error == RunTimeError::input_past_end_of_file ||
               read.error == RunTimeError::illegal_function_call);
    FUZZ_CHECK(fake::open_handles() == 0);
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    read_items(bytes, fake::Host::dos);
    // A Linux host reads the bytes as DOS reads them with CR LF for each lone LF.
    ItemsRead on_linux = read_items(bytes, fake::Host::linux_host);
    ItemsRead as_cr_lf = read_items(with_cr_lf(bytes), fake::Host::dos);
    FUZZ_CHECK(on_linux.items == as_cr_lf.items);
    FUZZ_CHECK(on_linux.error == as_cr_lf.error);

    fake::reset_machine();
    fake::redirect_output(true);
    fake::add_file(file_path, bytes);
    fake::set_current_directory('C', "NODE1");
    int code = fake::run_program([&] {
        start_program("TOLVA   ");
        open_channel("C:DOOR.SYS", 2, ChannelMode::append);
        select_output(2);
        print_line("Tolva");
        close_all();
        end_program();
    });
    FUZZ_CHECK(code == 0);
    FUZZ_CHECK(current_error() == RunTimeError::none);
    FUZZ_CHECK(fake::file_bytes(file_path) == appended(bytes, "Tolva\r\n"));
    return 0;
}

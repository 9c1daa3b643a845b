// Temporary stand-ins so the unit tests link while the pieces land; every strong
// definition wins over these. Removed once the tree is whole.
#include "platform/pc.h"
#include "services/channels.h"
#include "services/command.h"
#include "services/console.h"
#include "services/dos_errors.h"
#include "services/keyboard.h"

#define WEAK __attribute__((weak))

namespace pc {
WEAK uint16_t extended_error() { return 0; }
// Opening and creating both fail, so a caller that relies on these two never gets a handle.
WEAK DosResult open_file(const char*, Access) { return {dos_file_not_found, 0}; }
WEAK DosResult create_file(const char*) { return {dos_access_denied, 0}; }
// Zero bytes without an error, which a reader takes as the end of the file.
WEAK DosResult read_file(uint16_t, void*, uint16_t) { return {0, 0}; }
// Echoes count, so a caller that compares the two sees a complete write.
WEAK DosResult write_file(uint16_t, const void*, uint16_t count) { return {0, count}; }
// The position is stored through the pointer without a check, so the caller must pass a real
// address.
WEAK DosResult seek_file(uint16_t, int32_t, SeekFrom, uint32_t* position) { *position = 0; return {0, 0}; }
WEAK DosResult close_file(uint16_t) { return {0, 0}; }
WEAK uint8_t current_drive() { return 2; }
WEAK DosResult current_directory(uint8_t, char* buffer) { buffer[0] = 0; return {0, 0}; }
WEAK VideoState video_state() { return {3, 80, 0}; }
WEAK uint8_t video_rows() { return 25; }
WEAK DisplayClass display_class() { return DisplayClass::vga; }
WEAK void set_video_mode(uint8_t) {}
WEAK void select_page(uint8_t) {}
WEAK CursorState read_cursor(uint8_t) { return {0, 0, 6, 7}; }
WEAK void set_cursor_position(uint8_t, uint8_t, uint8_t) {}
WEAK void set_cursor_shape(uint8_t, uint8_t) {}
WEAK void scroll_up(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
WEAK void write_cells(uint8_t, uint8_t, uint8_t, const uint16_t*, uint16_t) {}
WEAK void set_border(uint8_t) {}
WEAK void reset_palette() {}
WEAK bool enhanced_keyboard() { return true; }
// Returns a key at once though key_waiting answers false: a direct read doesn't block, while a
// loop that waits for key_waiting would not end.
WEAK uint16_t read_key(bool) { return 0x1C0D; }
WEAK bool key_waiting(bool) { return false; }
WEAK void begin_key_input() {}
WEAK void end_key_input() {}
}  // namespace pc

WEAK void open_channel(const ByteString&, int16_t, ChannelMode) {}
// Leaves the caller's string as it was, as read_keyboard_line does below.
WEAK void read_item(int16_t, ByteString&) {}
WEAK void select_output(int16_t) {}
WEAK void print_text(const ByteString&) {}
WEAK void print_line(const ByteString&) {}
WEAK void close_all() {}
WEAK void reset_statement_target() {}
WEAK bool any_channel_open() { return false; }

// The static is built on the first call and shared by later ones, so what a caller stores in it
// lasts until the process ends and isn't reset between tests.
WEAK ConsoleState& console_state() { static ConsoleState state; return state; }
WEAK void set_color(int32_t, int32_t, int32_t) {}
WEAK void clear_screen() {}
WEAK void screen_write(const ByteString&) {}
WEAK void screen_line_end() {}
WEAK void show_cursor(CursorShape) {}
WEAK void hide_cursor() {}
WEAK void toggle_key_line() {}
WEAK void take_first_screen_use() {}
WEAK void init_console() {}
WEAK void restore_console() {}
WEAK void follow_dos_line_end() {}
WEAK void hand_screen_to_command() {}
WEAK void take_screen_from_command() {}

WEAK void read_keyboard_line(const ByteString&, ByteString&) {}
WEAK void run_command(const ByteString&) {}

WEAK bool is_device_error(uint16_t) { return false; }
WEAK RunTimeError device_error(uint16_t) { return RunTimeError::device_io_error; }
WEAK RunTimeError access_denied_error() { return RunTimeError::path_file_access_error; }
WEAK RunTimeError input_open_error(uint16_t) { return RunTimeError::file_not_found; }
WEAK RunTimeError append_open_error(uint16_t) { return RunTimeError::path_file_access_error; }
WEAK RunTimeError append_create_error(uint16_t) { return RunTimeError::path_file_access_error; }
WEAK RunTimeError file_io_error(uint16_t) { return RunTimeError::path_file_access_error; }
WEAK RunTimeError execute_error(uint16_t) { return RunTimeError::illegal_function_call; }
WEAK RunTimeError memory_error(uint16_t) { return RunTimeError::far_heap_corrupt; }

// The message catalogue as one block: "#<<FMSG>>", then entries of a little-endian
// 16-bit id, the text and a NUL, ended by the id 0xFFFF. Looked up by scanning. The
// block is built at compile time from the rows below.
#include "services/messages.h"

namespace {

struct MessageRow {
    uint16_t id;
    const char* text;
};

constexpr MessageRow rows[] = {
    {message_id(RunTimeError::illegal_function_call), "Illegal function call"},
    {message_id(RunTimeError::out_of_memory), "Out of memory"},
    {message_id(RunTimeError::out_of_string_space), "Out of string space"},
    {message_id(RunTimeError::device_timeout), "Device timeout"},
    {message_id(RunTimeError::device_fault), "Device fault"},
    {message_id(RunTimeError::out_of_paper), "Out of paper"},
    {message_id(RunTimeError::bad_file_name_or_number), "Bad file name or number"},
    {message_id(RunTimeError::file_not_found), "File not found"},
    {message_id(RunTimeError::bad_file_mode), "Bad file mode"},
    {message_id(RunTimeError::file_already_open), "File already open"},
    {message_id(RunTimeError::device_io_error), "Device I/O error"},
    {message_id(RunTimeError::bad_record_length), "Bad record length"},
    {message_id(RunTimeError::disk_full), "Disk full"},
    {message_id(RunTimeError::input_past_end_of_file), "Input past end of file"},
    {message_id(RunTimeError::bad_file_name), "Bad file name"},
    {message_id(RunTimeError::too_many_files), "Too many files"},
    {message_id(RunTimeError::device_unavailable), "Device unavailable"},
    {message_id(RunTimeError::permission_denied), "Permission denied"},
    {message_id(RunTimeError::disk_not_ready), "Disk not ready"},
    {message_id(RunTimeError::disk_media_error), "Disk-media error"},
    {message_id(RunTimeError::path_file_access_error), "Path/File access error"},
    {message_id(RunTimeError::path_not_found), "Path not found"},
    {message::unprintable_error, "Unprintable error"},
    {message::end_prompt, "Hit any key to return to system"},
    {message::in, " in "},
    {message::module, "module "},
    {message::at_address, " at address "},
    {message::break_text, "*Break*"},
    {message_id(RunTimeError::string_space_corrupt), "String space corrupt"},
    {message_id(RunTimeError::requires_dos_2_10), "Requires DOS 2.10 or later"},
    {message_id(RunTimeError::dos_memory_arena_error), "DOS memory-arena error"},
    {message_id(RunTimeError::far_heap_corrupt), "Far heap corrupt"},
    {message_id(RunTimeError::not_enough_memory), "Not enough memory"},
    {message_id(RunTimeError::requires_386), "Requires a 386 or later"},
};

constexpr char signature[] = "#<<FMSG>>";
// sizeof counts the closing NUL, which the block leaves out: 10 - 1 = 9, so the first entry's id
// starts at offset 9.
constexpr int signature_length = sizeof signature - 1;
constexpr uint16_t end_mark = 0xFFFF;

constexpr int text_length(const char* text) {
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// Must count exactly what build_block writes: the signature, two bytes of end mark, and for each
// row its id, text and NUL. "Out of memory" takes 2 + 13 + 1 = 16 bytes.
constexpr int block_size() {
    int size = signature_length + 2;
    for (const MessageRow& row : rows) size += 2 + text_length(row.text) + 1;
    return size;
}

// Each row also meets itself in the inner loop, so a unique id is seen exactly once. A second row
// with the same id could never be found, because the scan stops at the first match, and a row with
// the end mark's id would hide every row after it.
constexpr bool ids_unique() {
    for (const MessageRow& row : rows) {
        int seen = 0;
        for (const MessageRow& other : rows) seen += other.id == row.id;
        if (seen != 1 || row.id == end_mark) return false;
    }
    return true;
}
static_assert(ids_unique(), "each message id once; the end mark is no id");

constexpr bool texts_present() {
    for (const MessageRow& row : rows) {
        if (text_length(row.text) == 0) return false;
    }
    return true;
}
static_assert(texts_present(), "the empty text stands for an id not in the catalogue");

struct Block {
    uint8_t bytes[block_size()];
};

// Runs in the compiler because catalogue is constexpr, so a write past the array's end would stop
// the build.
constexpr Block build_block() {
    Block block{};
    int at = 0;
    for (int i = 0; i < signature_length; ++i) block.bytes[at++] = uint8_t(signature[i]);
    for (const MessageRow& row : rows) {
        // Low byte first, whatever the machine's own byte order: 0x8007 is stored as 07 80.
        block.bytes[at++] = uint8_t(row.id);
        block.bytes[at++] = uint8_t(row.id >> 8);
        for (int i = 0; row.text[i] != 0; ++i) block.bytes[at++] = uint8_t(row.text[i]);
        block.bytes[at++] = 0;
    }
    block.bytes[at++] = uint8_t(end_mark);
    block.bytes[at++] = uint8_t(end_mark >> 8);
    return block;
}

constexpr Block catalogue = build_block();

}  // namespace

// Where the block starts, for start-up code that reports before any C++ runs.
extern "C" const uint8_t* const message_catalogue = catalogue.bytes;

ByteView find_message(uint16_t id) {
    const uint8_t* at = catalogue.bytes + signature_length;
    for (;;) {
        uint16_t entry_id = static_cast<uint16_t>(at[0] | at[1] << 8);
        if (entry_id == end_mark) return ByteView(nullptr, 0);
        const uint8_t* entry_text = at + 2;
        int16_t length = 0;
        while (entry_text[length] != 0) ++length;
        if (entry_id == id) return ByteView(entry_text, length);
        at = entry_text + length + 1;
    }
}

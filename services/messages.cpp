// The message catalogue as one block: "#<<FMSG>>", then entries of a little-endian
// 16-bit id, the text and a NUL, ended by the id 0xFFFF. Looked up by scanning.
#include "services/messages.h"

namespace {

#define ENTRY(low, high, text) low high text "\0"

const char catalogue[] =
    "#<<FMSG>>"
    ENTRY("\x05", "\x10", "Illegal function call")
    ENTRY("\x07", "\x10", "Out of memory")
    ENTRY("\x0E", "\x10", "Out of string space")
    ENTRY("\x18", "\x10", "Device timeout")
    ENTRY("\x19", "\x10", "Device fault")
    ENTRY("\x1B", "\x10", "Out of paper")
    ENTRY("\x34", "\x10", "Bad file name or number")
    ENTRY("\x35", "\x10", "File not found")
    ENTRY("\x36", "\x10", "Bad file mode")
    ENTRY("\x37", "\x10", "File already open")
    ENTRY("\x39", "\x10", "Device I/O error")
    ENTRY("\x3D", "\x10", "Disk full")
    ENTRY("\x3E", "\x10", "Input past end of file")
    ENTRY("\x40", "\x10", "Bad file name")
    ENTRY("\x43", "\x10", "Too many files")
    ENTRY("\x44", "\x10", "Device unavailable")
    ENTRY("\x46", "\x10", "Permission denied")
    ENTRY("\x47", "\x10", "Disk not ready")
    ENTRY("\x48", "\x10", "Disk-media error")
    ENTRY("\x4B", "\x10", "Path/File access error")
    ENTRY("\x4C", "\x10", "Path not found")
    ENTRY("\xFF", "\x10", "Unprintable error")
    ENTRY("\x07", "\x80", "Hit any key to return to system")
    ENTRY("\x08", "\x80", " in ")
    ENTRY("\x0B", "\x80", "module ")
    ENTRY("\x0C", "\x80", " at address ")
    ENTRY("\x0D", "\x80", "*Break*")
    ENTRY("\x00", "\x90", "String space corrupt")
    ENTRY("\x00", "\x98", "Requires DOS 2.10 or later")
    ENTRY("\x03", "\x98", "DOS memory-arena error")
    ENTRY("\x04", "\x98", "Far heap corrupt")
    ENTRY("\xFF", "\x9A", "\r\nrun-time error ")
    ENTRY("\x02", "\x9A", "R6002\r\n- floating point not loaded\r\n")
    ENTRY("\x03", "\x9A", "R6003\r\n- integer divide by 0\r\n")
    "\xFF\xFF";

#undef ENTRY

constexpr int signature_length = 9;

}  // namespace

ByteString find_message(uint16_t id, bool& found) {
    const uint8_t* at = reinterpret_cast<const uint8_t*>(catalogue) + signature_length;
    for (;;) {
        uint16_t entry_id = static_cast<uint16_t>(at[0] | at[1] << 8);
        found = entry_id != 0xFFFF;
        if (!found) return ByteString();
        const uint8_t* entry_text = at + 2;
        int16_t length = 0;
        while (entry_text[length] != 0) ++length;
        if (entry_id == id) return ByteString(entry_text, length);
        at = entry_text + length + 1;
    }
}

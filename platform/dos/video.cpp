// The video BIOS (int 10h) and the text memory at B800h (B000h in mode 7).
#include "platform/dos/dos_calls.h"

namespace {

// BIOS data area fields.
constexpr uint16_t equipment_byte = 0x10;
constexpr uint16_t page_bytes = 0x4C;  // size of one display page
constexpr uint16_t crtc_port = 0x63;   // CRT controller index port
constexpr uint16_t last_row = 0x84;    // rows - 1 (EGA and VGA)

// Known after display_class; the cursor shape needs it on an EGA.
pc::DisplayClass known_class = pc::DisplayClass::cga;

// 1Ah display combination codes.
bool class_from_combination(uint8_t code, pc::DisplayClass& display) {
    switch (code) {
    case 0x01:
    case 0x05: display = pc::DisplayClass::monochrome; return true;
    case 0x02:
    case 0x06: display = pc::DisplayClass::cga; return true;
    case 0x07:
    case 0x08: display = pc::DisplayClass::vga; return true;
    case 0x0A:
    case 0x0B:
    case 0x0C: display = pc::DisplayClass::mcga; return true;
    default: return false;  // 04h EGA colour, and no answer: ask the EGA BIOS
    }
}

pc::DisplayClass find_display_class() {
    dos::Registers r{};
    r.ax = 0x1A00;
    dos::video_call(r);
    pc::DisplayClass display;
    if ((r.ax & 0xFF) == 0x1A && class_from_combination(static_cast<uint8_t>(r.bx), display))
        return display;
    r = {};
    r.ax = 0x1200;
    r.bx = 0x0010;
    dos::video_call(r);
    if ((r.bx & 0xFF) != 0x10) {
        if (r.bx >> 8) return pc::DisplayClass::monochrome;  // EGA on a monochrome monitor
        uint8_t switches = r.cx & 0x0F;
        // Switch settings 3 and 9: an enhanced colour display in its high-resolution mode.
        return switches == 0x03 || switches == 0x09 ? pc::DisplayClass::ega_enhanced
                                                    : pc::DisplayClass::ega;
    }
    if ((dos::peek_byte(dos::bios_data, equipment_byte) & 0x30) == 0x30)
        return pc::DisplayClass::monochrome;
    return pc::DisplayClass::cga;
}

// A Hercules card whose BIOS extension answers EFh gets its configuration port set.
void configure_hercules() {
    dos::Registers r{};
    r.ax = 0xEF00;
    r.dx = 0xFFFF;
    dos::video_call(r);
    if ((r.dx & 0xFF) != 0xFF) dos::out_byte(0x3BF, 1);
}

}  // namespace

namespace dos {

void video_call(Registers& r) {
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%es\n\t"
        "int $0x10\n\t"
        "popw %%es\n\t"
        "popl %%ebp"
        : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
        :
        : "memory", "cc");
}

}  // namespace dos

namespace pc {

VideoState video_state() {
    dos::Registers r{};
    r.ax = 0x0F00;
    dos::video_call(r);
    return {static_cast<uint8_t>(r.ax), static_cast<uint8_t>(r.ax >> 8),
            static_cast<uint8_t>(r.bx >> 8)};
}

uint8_t video_rows() {
    dos::Registers r{};
    r.ax = 0x1130;
    r.bx = 0;
    r.dx = 0;
    dos::video_call(r);
    uint8_t last = static_cast<uint8_t>(r.dx);
    return last ? last + 1 : 0;
}

DisplayClass display_class() {
    known_class = find_display_class();
    if (known_class == DisplayClass::monochrome) configure_hercules();
    return known_class;
}

void set_video_mode(uint8_t mode) {
    dos::Registers r{};
    r.ax = mode;
    dos::video_call(r);
}

void select_page(uint8_t page) {
    dos::Registers r{};
    r.ax = 0x0500 | page;
    dos::video_call(r);
}

CursorState read_cursor(uint8_t page) {
    dos::Registers r{};
    r.ax = 0x0300;
    r.bx = static_cast<uint16_t>(page) << 8;
    dos::video_call(r);
    return {static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx),
            static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx)};
}

void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
    dos::Registers r{};
    r.ax = 0x0200;
    r.bx = static_cast<uint16_t>(page) << 8;
    r.dx = static_cast<uint16_t>(row << 8 | column);
    dos::video_call(r);
}

void set_cursor_shape(uint8_t start_line, uint8_t end_line) {
    dos::Registers r{};
    r.ax = 0x0100;
    r.cx = static_cast<uint16_t>(start_line << 8 | end_line);
    dos::video_call(r);
    // The EGA BIOS emulates the cursor shape wrongly beyond 25 rows: set the start line
    // in the CRT controller itself.
    if ((known_class == DisplayClass::ega || known_class == DisplayClass::ega_enhanced) &&
        dos::peek_byte(dos::bios_data, last_row) != 24) {
        uint16_t port = dos::peek_word(dos::bios_data, crtc_port);
        dos::out_byte(port, 0x0A);
        dos::out_byte(port + 1, start_line);
    }
}

void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines,
               uint8_t attribute) {
    dos::Registers r{};
    r.ax = static_cast<uint16_t>(0x0600 | lines);
    r.bx = static_cast<uint16_t>(attribute << 8);
    r.cx = static_cast<uint16_t>(top << 8 | left);
    r.dx = static_cast<uint16_t>(bottom << 8 | right);
    dos::video_call(r);
}

void write_cells(uint8_t page, uint8_t row, uint8_t column, const uint16_t* cells, uint16_t count) {
    uint16_t segment = video_state().mode == 7 ? 0xB000 : 0xB800;
    uint16_t columns = dos::peek_word(dos::bios_data, 0x4A);
    uint32_t offset = static_cast<uint32_t>(page) * dos::peek_word(dos::bios_data, page_bytes) +
                      (static_cast<uint32_t>(row) * columns + column) * 2;
    uint32_t words = count;
    if (offset >= 0x10000) return;
    if (offset + words * 2 > 0x10000) words = (0x10000 - offset) / 2;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "cld\n\t"
        "rep movsw\n\t"
        "popw %%es"
        : "+S"(cells), "+D"(offset), "+c"(words)
        : "r"(segment)
        : "memory");
}

void set_border(uint8_t colour) {
    dos::Registers r{};
    r.ax = 0x0B00;
    r.bx = colour;
    dos::video_call(r);
}

void reset_palette() {
    // The sixteen palette registers of the text modes, then the border (overscan).
    static const uint8_t colour_palette[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                               0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
    static const uint8_t monochrome_palette[17] = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08,
                                                   0x08, 0x08, 0x10, 0x18, 0x18, 0x18,
                                                   0x18, 0x18, 0x18, 0x18, 0x00};
    const uint8_t* palette = video_state().mode == 7 ? monochrome_palette : colour_palette;
    dos::Registers r{};
    r.ax = 0x1002;
    r.dx = dos::near_offset(palette);  // ES:DX, ES = this segment
    dos::video_call(r);
}

}  // namespace pc

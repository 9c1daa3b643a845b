// Terminal key sequences to PC keyboard BIOS key words: the tables of the standard PC
// keyboard's scan codes and of the sequences that xterm, tmux, rxvt and the Linux
// console send.
#include "platform/posix/terminal/key_decoder.h"

#include "platform/posix/terminal/cp437.h"

namespace posix {
namespace {

constexpr uint8_t esc = 0x1B;
constexpr size_t longest_sequence = 32;  // longer CSI sequences are dropped

// ---- single bytes ---------------------------------------------------------------------

// The scan code of the key that gives each ASCII byte on a US keyboard: Ctrl with a
// letter for 1 to 26, Backspace for 8 and 127, Tab, Enter for CR, Esc, the digits and
// punctuation shifted or not.
// Eight codes a row, under their keys.
// clang-format off
constexpr uint8_t ascii_scan[128] = {
    // 0x00 Ctrl-2, Ctrl-A ... Ctrl-G
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
    // Backspace, Tab, Ctrl-J, Ctrl-K, Ctrl-L, Enter, Ctrl-N, Ctrl-O
    0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    // Ctrl-P ... Ctrl-W
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,
    // Ctrl-X, Ctrl-Y, Ctrl-Z, Esc, Ctrl-\, Ctrl-], Ctrl-^, Ctrl-_
    0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    //  ' '   !     "     #     $     %     &     '
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,
    //  (     )     *     +     ,     -     .     /
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    //  0     1     2     3     4     5     6     7
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    //  8     9     :     ;     <     =     >     ?
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    //  @     A     B     C     D     E     F     G
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
    //  H     I     J     K     L     M     N     O
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    //  P     Q     R     S     T     U     V     W
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,
    //  X     Y     Z     [     \     ]     ^     _
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    //  `     a     b     c     d     e     f     g
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
    //  h     i     j     k     l     m     n     o
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    //  p     q     r     s     t     u     v     w
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,
    //  x     y     z     {     |     }     ~    DEL (Backspace)
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};
// clang-format on

constexpr uint16_t key_word(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>(scan << 8 | character);
}

uint16_t ascii_key(uint8_t byte) {
    if (byte == 0x7F) return key_word(0x0E, 0x08);  // the Backspace key
    if (byte == 0x00) return key_word(0x03, 0x00);  // Ctrl-2
    return key_word(ascii_scan[byte], byte);
}

// Alt with the key that gives the byte: the scan code and character 0; the digit row
// and minus and equals have scan codes of their own.
bool alt_key(uint8_t byte, uint16_t* key) {
    switch (byte) {
    case 0x7F:
    case 0x08: *key = key_word(0x0E, 0); return true;   // Alt-Backspace
    case 0x0D: *key = key_word(0x1C, 0); return true;   // Alt-Enter
    case 0x09: *key = key_word(0xA5, 0); return true;   // Alt-Tab
    case ' ': *key = key_word(0x39, ' '); return true;  // Alt-Space types a blank
    default: break;
    }
    if (byte <= ' ' || byte >= 0x7F) return false;
    uint8_t scan = ascii_scan[byte];
    if (scan >= 0x02 && scan <= 0x0D) scan = static_cast<uint8_t>(scan + 0x76);  // Alt-1 ... Alt-=
    *key = key_word(scan, 0);
    return true;
}

// ---- named keys and their Shift, Ctrl and Alt forms -------------------------------------

enum Named : uint8_t {
    up,
    down,
    right,
    left,
    home,
    end,
    ins,
    del,
    page_up,
    page_down,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    back_tab,
    keypad_enter,
    not_named,
};

struct Forms {
    uint16_t plain, shift, ctrl, alt;
};

// The grey cursor block gives 224 in the character byte with the enhanced functions.
constexpr Forms named_forms[] = {
    /* up        */ {0x48E0, 0x48E0, 0x8DE0, 0x9800},
    /* down      */ {0x50E0, 0x50E0, 0x91E0, 0xA000},
    /* right     */ {0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    /* left      */ {0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    /* home      */ {0x47E0, 0x47E0, 0x77E0, 0x9700},
    /* end       */ {0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    /* ins       */ {0x52E0, 0x52E0, 0x92E0, 0xA200},
    /* del       */ {0x53E0, 0x53E0, 0x93E0, 0xA300},
    /* page_up   */ {0x49E0, 0x49E0, 0x84E0, 0x9900},
    /* page_down */ {0x51E0, 0x51E0, 0x76E0, 0xA100},
    /* f1        */ {0x3B00, 0x5400, 0x5E00, 0x6800},
    /* f2        */ {0x3C00, 0x5500, 0x5F00, 0x6900},
    /* f3        */ {0x3D00, 0x5600, 0x6000, 0x6A00},
    /* f4        */ {0x3E00, 0x5700, 0x6100, 0x6B00},
    /* f5        */ {0x3F00, 0x5800, 0x6200, 0x6C00},
    /* f6        */ {0x4000, 0x5900, 0x6300, 0x6D00},
    /* f7        */ {0x4100, 0x5A00, 0x6400, 0x6E00},
    /* f8        */ {0x4200, 0x5B00, 0x6500, 0x6F00},
    /* f9        */ {0x4300, 0x5C00, 0x6600, 0x7000},
    /* f10       */ {0x4400, 0x5D00, 0x6700, 0x7100},
    /* f11       */ {0x8500, 0x8700, 0x8900, 0x8B00},
    /* f12       */ {0x8600, 0x8800, 0x8A00, 0x8C00},
    /* back_tab  */ {0x0F00, 0x0F00, 0x9400, 0xA500},
    /* keypad_enter */ {0xE00D, 0xE00D, 0xE00A, 0xA600},
};
static_assert(sizeof named_forms / sizeof named_forms[0] == not_named);

// xterm's modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl); Ctrl wins, then Alt.
uint16_t named_key(Named named, unsigned modifier) {
    const Forms& forms = named_forms[named];
    unsigned bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & 4) return forms.ctrl;
    if (bits & 2) return forms.alt;
    if (bits & 1) return forms.shift;
    return forms.plain;
}

// CSI and SS3 sequences ending in a letter: ESC[A, ESC[1;5A, ESCOA ...
Named letter_key(uint8_t final_byte) {
    switch (final_byte) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return f1;
    case 'Q': return f2;
    case 'R': return f3;
    case 'S': return f4;
    case 'Z': return back_tab;
    default: return not_named;
    }
}

// CSI sequences ending in '~': ESC[2~ is Ins, ESC[15;5~ is Ctrl-F5 ...
Named tilde_key(unsigned number) {
    switch (number) {
    case 1:
    case 7: return home;
    case 2: return ins;
    case 3: return del;
    case 4:
    case 8: return end;
    case 5: return page_up;
    case 6: return page_down;
    case 11: return f1;
    case 12: return f2;
    case 13: return f3;
    case 14: return f4;
    case 15: return f5;
    case 17: return f6;
    case 18: return f7;
    case 19: return f8;
    case 20: return f9;
    case 21: return f10;
    case 23: return f11;
    case 24: return f12;
    default: return not_named;
    }
}

constexpr DecodedKey need_more{0, false, 0};
DecodedKey key_of(size_t used, uint16_t key) { return {used, true, key}; }
DecodedKey dropped(size_t used) { return {used, false, 0}; }
DecodedKey named_of(size_t used, Named named, unsigned modifier) {
    return named == not_named ? dropped(used) : key_of(used, named_key(named, modifier));
}

// ---- escape sequences -------------------------------------------------------------------

// ESC [ parameters final. bytes[0..1] are ESC [.
DecodedKey decode_csi(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count == 2) return more_may_come ? need_more : key_of(2, key_word(0x1A, 0));  // Alt-[
    if (bytes[2] == '[') {  // the Linux console's F1 to F5
        if (count == 3) return more_may_come ? need_more : dropped(3);
        if (bytes[3] >= 'A' && bytes[3] <= 'E')
            return named_of(4, static_cast<Named>(f1 + bytes[3] - 'A'), 1);
        return dropped(4);
    }
    unsigned params[2] = {0, 0};
    unsigned param_count = 1;
    bool plain_params = true;  // digits and ';' only
    size_t i = 2;
    for (; i < count; ++i) {
        uint8_t b = bytes[i];
        if (b >= 0x40 && b <= 0x7E) break;            // final byte
        if (b < 0x20 || b > 0x7E) return dropped(i);  // not a sequence after all
        if (b >= '0' && b <= '9') {
            if (param_count <= 2) {
                unsigned& p = params[param_count - 1];
                if (p < 1000) p = p * 10 + (b - '0');
            }
        } else if (b == ';') {
            ++param_count;
        } else {
            plain_params = false;
        }
        if (i + 1 >= longest_sequence) return dropped(i + 1);
    }
    if (i == count) return more_may_come ? need_more : dropped(count);
    size_t used = i + 1;
    uint8_t final_byte = bytes[i];
    if (!plain_params || param_count > 2) return dropped(used);
    unsigned modifier = param_count == 2 ? params[1] : 1;
    if (final_byte == '~') return named_of(used, tilde_key(params[0]), modifier);
    return named_of(used, letter_key(final_byte), modifier);
}

// ESC O final, or ESC O modifier final as some terminals send it. bytes[0..1] are ESC O.
DecodedKey decode_ss3(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count == 2) return more_may_come ? need_more : key_of(2, key_word(0x18, 0));  // Alt-O
    size_t i = 2;
    unsigned modifier = 1;
    if (bytes[i] >= '1' && bytes[i] <= '9') {
        modifier = bytes[i] - '0';
        ++i;
        if (i == count) return more_may_come ? need_more : dropped(count);
    }
    if (bytes[i] == 'M') return named_of(i + 1, keypad_enter, modifier);
    return named_of(i + 1, letter_key(bytes[i]), modifier);
}

DecodedKey decode_escape(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count == 1) return more_may_come ? need_more : key_of(1, ascii_key(esc));
    uint8_t next = bytes[1];
    if (next == '[') return decode_csi(bytes, count, more_may_come);
    if (next == 'O') return decode_ss3(bytes, count, more_may_come);
    uint16_t key;
    if (alt_key(next, &key)) return key_of(2, key);
    return key_of(1, ascii_key(esc));  // Esc, and the next byte is a key of its own
}

// ---- UTF-8 ------------------------------------------------------------------------------

DecodedKey decode_utf8(const uint8_t* bytes, size_t count, bool more_may_come) {
    uint8_t lead = bytes[0];
    size_t length;
    uint32_t codepoint;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codepoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codepoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codepoint = lead & 0x07;
    } else {
        return dropped(1);  // a stray continuation byte or a byte UTF-8 never has
    }
    for (size_t i = 1; i < length; ++i) {
        if (i == count) return more_may_come ? need_more : dropped(count);
        if ((bytes[i] & 0xC0) != 0x80) return dropped(i);
        codepoint = codepoint << 6 | (bytes[i] & 0x3F);
    }
    uint8_t byte;
    // Only glyphs of bytes 128 to 255: the picture glyphs of the control codes would
    // arrive as Enter, Backspace, Esc ...
    if (codepoint >= 0x80 && utf8_to_cp437(codepoint, &byte) && byte >= 0x80)
        return key_of(length, key_word(0, byte));  // as typed with Alt and the keypad
    return key_of(length, untypable_key);
}

}  // namespace

DecodedKey decode_key(const uint8_t* bytes, size_t count, bool more_may_come, Charset charset) {
    if (count == 0) return need_more;
    uint8_t first = bytes[0];
    if (first == esc) return decode_escape(bytes, count, more_may_come);
    if (first < 0x80) return key_of(1, ascii_key(first));
    if (charset == Charset::cp437) return key_of(1, key_word(0, first));
    return decode_utf8(bytes, count, more_may_come);
}

bool standard_key(uint16_t enhanced_key, uint16_t* key) {
    uint8_t scan = static_cast<uint8_t>(enhanced_key >> 8);
    uint8_t character = static_cast<uint8_t>(enhanced_key);
    if ((character == 0xE0 || character == 0xF0) && scan != 0) character = 0;
    if (character == 0 && scan > 0x84) return false;  // F11, F12 and the like
    if (scan == 0xE0) scan = 0x1C;                    // the keypad's Enter
    *key = key_word(scan, character);
    return true;
}

}  // namespace posix

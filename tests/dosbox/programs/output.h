// Output helpers for the DOS test programs: text and hexadecimal numbers to standard
// output (handle 1), lines ended with CR LF, and the program's command-line words.
#pragma once
#include <stdint.h>

#include "platform/dos/dos_calls.h"
#include "platform/pc.h"

namespace out {

inline void text(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    pc::write_file(1, s, n);
}

inline void bytes(const void* data, uint16_t count) { pc::write_file(1, data, count); }

// Four (or digits) upper-case hexadecimal digits.
inline void hex(uint32_t value, int digits = 4) {
    char buffer[8];
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    pc::write_file(1, buffer, static_cast<uint16_t>(digits));
}

inline void decimal(uint32_t value) {
    char buffer[10];
    int n = 0;
    do {
        buffer[9 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    pc::write_file(1, buffer + 10 - n, static_cast<uint16_t>(n));
}

inline void end_line() { text("\r\n"); }

// "name value" lines.
inline void line(const char* name, const char* value) {
    text(name);
    text(" ");
    text(value);
    end_line();
}
inline void line_hex(const char* name, uint32_t value, int digits = 4) {
    text(name);
    text(" ");
    hex(value, digits);
    end_line();
}
inline void line_decimal(const char* name, uint32_t value) {
    text(name);
    text(" ");
    decimal(value);
    end_line();
}

}  // namespace out

namespace args {

// The command tail at PSP 80h as a NUL-terminated copy, and its blank-separated words.
struct Words {
    char text[128];
    const char* word[32];
    int count;
};

inline void read(Words& words) {
    uint16_t psp = dos::code_segment();
    uint8_t length = dos::peek_byte(psp, 0x80);
    if (length > 126) length = 126;
    for (uint8_t i = 0; i < length; ++i)
        words.text[i] = static_cast<char>(dos::peek_byte(psp, 0x81 + i));
    words.text[length] = 0;
    words.count = 0;
    char* p = words.text;
    while (*p && words.count < 32) {
        while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
        if (!*p) break;
        words.word[words.count++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    }
}

inline bool same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Hexadecimal digits to a number.
inline uint32_t hex(const char* s) {
    uint32_t value = 0;
    for (; *s; ++s) {
        char c = *s;
        uint8_t digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : 0;
        value = value << 4 | digit;
    }
    return value;
}

}  // namespace args

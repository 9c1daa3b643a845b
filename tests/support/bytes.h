// Test text as ByteString and back: a view of a std::string's bytes, and the bytes of a
// ByteString as a std::string; and a Linux text with DOS line ends.
#pragma once
#include <cstdint>
#include <string>

#include "services/byte_string.h"

namespace toolkit {

// A view of the bytes of text, for the call it is handed to (assign it to keep a copy).
inline ByteView bytes_of(const std::string& text) {
    return ByteView(reinterpret_cast<const uint8_t*>(text.data()),
                    static_cast<int16_t>(text.size()));
}

inline std::string text_of(const ByteString& value) {
    return std::string(reinterpret_cast<const char*>(value.bytes()),
                       static_cast<size_t>(value.length()));
}

// Each line feed that does not follow a carriage return as CR LF: what a Linux text
// reads as.
inline std::string with_cr_lf(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += '\r';
        text += bytes[i];
    }
    return text;
}

}  // namespace toolkit

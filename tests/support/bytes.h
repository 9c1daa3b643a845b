// Test text as ByteString and back: a constant over a std::string's bytes, and the bytes
// of a ByteString as a std::string.
#pragma once
#include <cstdint>
#include <string>

#include "services/byte_string.h"

namespace toolkit {

// A constant over the bytes of text, which must outlive it.
inline ByteString bytes_of(const std::string& text) {
    return ByteString(reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<int16_t>(text.size()));
}

inline std::string text_of(const ByteString& value) {
    return std::string(reinterpret_cast<const char*>(value.bytes()),
                       static_cast<size_t>(value.length()));
}

}  // namespace toolkit

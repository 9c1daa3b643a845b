// ByteString: text as code page 437 bytes with a signed 16-bit length, no terminator.
// A ByteString is either a constant (its bytes live elsewhere and outlive it) or a value
// in the string space; assigning copies the bytes into the string space.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr int16_t max_string_length = 32767;

class ByteString {
public:
    ByteString() = default;                           // the empty text
    ByteString(const uint8_t* bytes, int16_t length)  // a constant
        : bytes_(bytes), length_(length) {}
    template <size_t N>
    ByteString(const char (&literal)[N])  // a constant from a literal
        : ByteString(reinterpret_cast<const uint8_t*>(literal), static_cast<int16_t>(N - 1)) {}
    ByteString(ByteString&& other);
    ByteString(const ByteString&) = delete;
    ~ByteString();

    ByteString& operator=(const ByteString& other);  // copies the bytes
    ByteString& operator=(ByteString&& other);
    // Joins text to the end of this value; beyond 32767 bytes raises 5.
    void append(const ByteString& text);
    // bytes must not lie in the string space.
    void append(const uint8_t* bytes, int16_t length);

    const uint8_t* bytes() const { return bytes_; }
    int16_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    uint8_t operator[](int16_t index) const { return bytes_[index]; }

private:
    friend class StringSpace;  // moves values when it compacts
    void take_over(ByteString& other);
    void join(const ByteString* text, const uint8_t* bytes, int16_t length);
    void release();
    const uint8_t* bytes_ = nullptr;
    int16_t length_ = 0;
    bool in_string_space_ = false;
};

// Byte for byte and length-sensitive: no case folding, no trimming.
bool operator==(const ByteString& a, const ByteString& b);

// ByteString: text as code page 437 bytes with a signed 16-bit length, no terminator.
// A ByteString is either a constant over a literal (its bytes live for the whole run) or
// a value in the string space; a value made from any other bytes owns a copy of them
// (copy_of, or assigning). ByteView is the one type that shows bytes it does not own:
// it lives for the call it is handed to and is never kept.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr int16_t max_string_length = 32767;

class ByteView;

class ByteString {
public:
    ByteString() = default;  // the empty text
    // A constant from a literal (or an array that lives for the whole run): the compiler
    // refuses an array on the stack.
    template <size_t N>
    consteval ByteString(const char (&literal)[N])
        : bytes_(literal), length_(static_cast<int16_t>(N - 1)) {}
    // A value in the string space owning a copy of the bytes (which must not lie in the
    // string space themselves).
    static ByteString copy_of(const uint8_t* bytes, int16_t length);
    // A value holding length bytes of text from index start on (both within text).
    static ByteString part_of(const ByteString& text, int16_t start, int16_t length);
    ByteString(ByteString&& other);
    ByteString(const ByteString&) = delete;
    // A view's bytes are never kept: assigning a view to a value copies them.
    ByteString(const ByteView&) = delete;
    ByteString(ByteView&&) = delete;
    ~ByteString();

    ByteString& operator=(const ByteString& other);  // copies the bytes
    ByteString& operator=(ByteString&& other);
    // Joins text to the end of this value; beyond 32767 bytes raises 5.
    void append(const ByteString& text);
    // bytes must not lie in the string space.
    void append(const uint8_t* bytes, int16_t length);

    const uint8_t* bytes() const { return static_cast<const uint8_t*>(bytes_); }
    int16_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    uint8_t operator[](int16_t index) const { return bytes()[index]; }

private:
    friend class StringSpace;  // moves values when it compacts
    friend class ByteView;
    ByteString(const uint8_t* bytes, int16_t length) : bytes_(bytes), length_(length) {}
    void take_over(ByteString& other);
    void join(const ByteString* text, const uint8_t* bytes, int16_t length);
    void release();
    const void* bytes_ = nullptr;  // a literal's or the string space's bytes
    int16_t length_ = 0;
    bool in_string_space_ = false;
};

// Bytes that someone else owns, shown as text to the one call they are handed to
// (print_text(ByteView(piece, n))). A view cannot be copied, moved or made into a
// ByteString, so it is never kept past the bytes' life.
class ByteView : public ByteString {
public:
    ByteView(const uint8_t* bytes, int16_t length) : ByteString(bytes, length) {}
    ByteView(const ByteView&) = delete;
    ByteView& operator=(const ByteView&) = delete;
};

// Byte for byte and length-sensitive: no case folding, no trimming.
bool operator==(const ByteString& a, const ByteString& b);

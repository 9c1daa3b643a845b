// Text in a fixed buffer on Linux, as the platform builds its host paths and messages
// without a heap: always NUL-terminated, and what does not fit is refused, never cut
// silently (fits() tells).
#pragma once
#include <stddef.h>
#include <string.h>

namespace posix {

// Marks a static text that starts zero-filled, as the program is loaded: no constructor
// runs for it at the start, nor touches its pages before it is used.
struct ZeroFilled {};
inline constexpr ZeroFilled zero_filled{};

template <size_t capacity>
class FixedText {
public:
    FixedText() { bytes_[0] = '\0'; }
    constexpr explicit FixedText(ZeroFilled) : bytes_{} {}
    explicit FixedText(const char* text) : FixedText() { append(text); }

    const char* c_str() const { return bytes_; }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    // False once something did not fit: the text then holds what came before it.
    bool fits() const { return !refused_; }
    char back() const { return length_ == 0 ? '\0' : bytes_[length_ - 1]; }

    void clear() {
        length_ = 0;
        bytes_[0] = '\0';
        refused_ = false;
    }
    void cut_to(size_t length) {
        if (length >= length_) return;
        length_ = length;
        bytes_[length_] = '\0';
    }
    FixedText& append(const char* text, size_t count) {
        if (refused_ || count >= capacity - length_) {
            refused_ = true;
            return *this;
        }
        memcpy(bytes_ + length_, text, count);
        length_ += count;
        bytes_[length_] = '\0';
        return *this;
    }
    FixedText& append(const char* text) { return append(text, strlen(text)); }
    FixedText& append(char c) { return append(&c, 1); }

private:
    char bytes_[capacity];
    size_t length_ = 0;
    bool refused_ = false;
};

// The decimal digits of number after the text.
template <size_t capacity>
FixedText<capacity>& append_decimal(FixedText<capacity>& text, long number) {
    char digits[24];
    int count = 0;
    unsigned long rest = number < 0 ? 0UL - static_cast<unsigned long>(number) : number;
    do digits[count++] = static_cast<char>('0' + rest % 10);
    while ((rest /= 10) != 0);
    if (number < 0) text.append('-');
    while (count > 0) text.append(digits[--count]);
    return text;
}

// Copies text into a buffer of size bytes, NUL-terminated; false when it does not fit
// (the buffer then holds "").
inline bool copy_text(char* buffer, size_t size, const char* text, size_t length) {
    if (length >= size) {
        buffer[0] = '\0';
        return false;
    }
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    return true;
}

}  // namespace posix

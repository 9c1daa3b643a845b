// Text in a fixed buffer on Linux, as the platform builds its host paths and messages
// without a heap: always NUL-terminated, and what does not fit is refused, never cut
// silently (fits() tells).
#pragma once
#include <stddef.h>
#include <string.h>

namespace posix {

template <size_t capacity>
class FixedText {
public:
    FixedText() { bytes_[0] = '\0'; }
    explicit FixedText(const char* text) : FixedText() { append(text); }

    const char* c_str() const { return bytes_; }
    char* data() { return bytes_; }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    // False once something did not fit: the text then holds what came before it.
    bool fits() const { return fits_; }
    char back() const { return length_ == 0 ? '\0' : bytes_[length_ - 1]; }

    void clear() {
        length_ = 0;
        bytes_[0] = '\0';
        fits_ = true;
    }
    void cut_to(size_t length) {
        if (length >= length_) return;
        length_ = length;
        bytes_[length_] = '\0';
    }
    FixedText& append(const char* text, size_t count) {
        if (!fits_ || count >= capacity - length_) {
            fits_ = false;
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
    bool fits_ = true;
};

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

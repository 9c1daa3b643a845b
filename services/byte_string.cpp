// ByteString values: copies into the string space, joins, comparison.
#include "services/byte_string.h"

#include "services/program_frame.h"
#include "services/string_space.h"

ByteString::ByteString(ByteString&& other) { take_over(other); }

ByteString ByteString::copy_of(const uint8_t* bytes, int16_t length) {
    ByteString value;
    value.append(bytes, length);
    return value;
}

// The source is read only after allocating: compacting may move it.
ByteString ByteString::part_of(const ByteString& text, int16_t start, int16_t length) {
    ByteString part;
    if (length <= 0) return part;
    uint8_t* bytes = StringSpace::allocate(part, length);
    part.bytes_ = bytes;
    part.length_ = length;
    part.in_string_space_ = true;
    __builtin_memcpy(bytes, text.bytes() + start, static_cast<size_t>(length));
    return part;
}

ByteString::~ByteString() { release(); }

void ByteString::release() {
    if (in_string_space_) StringSpace::release(*this);
    bytes_ = nullptr;
    length_ = 0;
    in_string_space_ = false;
}

void ByteString::take_over(ByteString& other) {
    bytes_ = other.bytes_;
    length_ = other.length_;
    in_string_space_ = other.in_string_space_;
    if (in_string_space_) StringSpace::hand_over(other, *this);
    other.bytes_ = nullptr;
    other.length_ = 0;
    other.in_string_space_ = false;
}

ByteString& ByteString::operator=(ByteString&& other) {
    // A constant's bytes may not outlive the assignment: those are copied.
    if (!other.in_string_space_) return *this = static_cast<const ByteString&>(other);
    if (this != &other) {
        release();
        take_over(other);
    }
    return *this;
}

ByteString& ByteString::operator=(const ByteString& other) {
    if (this == &other) return *this;
    if (other.length_ == 0) {
        release();
        return *this;
    }
    // The new block is taken before the old one goes, and the source is read only after
    // allocating, since compacting may move it.
    ByteString copy;
    uint8_t* bytes = StringSpace::allocate(copy, other.length_);
    copy.bytes_ = bytes;
    copy.length_ = other.length_;
    copy.in_string_space_ = true;
    if (other.length_ > 0)
        __builtin_memcpy(bytes, other.bytes_, static_cast<size_t>(other.length_));
    *this = static_cast<ByteString&&>(copy);
    return *this;
}

// Joins after allocating and reads both sources only then: compacting may move them.
// A value already in the string space grows where it is when it can, so building a long
// text piece by piece needs its length once and copies each piece once.
void ByteString::join(const ByteString* text, const uint8_t* bytes, int16_t length) {
    if (length <= 0) return;
    if (static_cast<int32_t>(length_) + length > max_string_length)
        raise_error(RunTimeError::illegal_function_call);
    int16_t joined_length = static_cast<int16_t>(length_ + length);
    if (in_string_space_) {
        int16_t old_length = length_;
        uint8_t* extended = StringSpace::extend(*this, length);
        if (text != nullptr) bytes = text->bytes();
        __builtin_memcpy(extended + old_length, bytes, static_cast<size_t>(length));
        length_ = joined_length;
        return;
    }
    ByteString joined;
    uint8_t* joined_bytes = StringSpace::allocate(joined, joined_length);
    joined.bytes_ = joined_bytes;
    joined.length_ = joined_length;
    joined.in_string_space_ = true;
    if (text != nullptr) bytes = text->bytes();
    if (length_ > 0) __builtin_memcpy(joined_bytes, bytes_, static_cast<size_t>(length_));
    __builtin_memcpy(joined_bytes + (joined_length - length), bytes, static_cast<size_t>(length));
    *this = static_cast<ByteString&&>(joined);
}

void ByteString::append(const uint8_t* bytes, int16_t length) { join(nullptr, bytes, length); }

void ByteString::append(const ByteString& text) { join(&text, text.bytes(), text.length_); }

bool operator==(const ByteString& a, const ByteString& b) {
    if (a.length() != b.length()) return false;
    for (int16_t i = 0; i < a.length(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A text file read a line at a time, for files that are looked at before they are
// trusted: only CR LF ends a line, and no line runs past the room it is read into.
#pragma once
#include <stdint.h>

enum class LineKind : uint8_t {
    line,         // a whole line, its CR LF left out
    end_of_file,  // no byte left
    not_a_line,   // too long for the room, cut off by the end, or a lone CR or LF
};

struct LineRead {
    LineKind kind;
    int16_t length;  // of a line
};

class LineReader {
public:
    // Opens the file at full_path (a full DOS path) for reading. A missing file or path
    // gives a reader with no lines; any other failure raises as an Input open does.
    explicit LineReader(const char* full_path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool found() const { return open_; }  // the file was there
    // The next line into line (room bytes). After not_a_line the reader stays at its end.
    LineRead next(uint8_t* line, int16_t room);

private:
    int next_byte();  // -1 at the end

    static constexpr uint16_t buffer_size = 128;
    bool open_ = false;
    uint16_t handle_ = 0;
    uint8_t buffer_[buffer_size];
    uint16_t count_ = 0;  // valid bytes in buffer_
    uint16_t next_ = 0;   // the next of them
    bool ended_ = false;
};

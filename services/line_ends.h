// Text line ends on reading: where the host's text ends lines with LF, a line feed that
// does not follow a carriage return reads as CR LF. Channels and redirected input read
// their bytes through this one rule.
#pragma once
#include <stdint.h>

class LineEnds {
public:
    // True when a carriage return is to be read before byte, which then stays unread
    // and comes again next.
    bool carriage_return_before(uint8_t byte);
    // For a reader that takes each byte once and never steps back: the byte as read, a
    // line feed that ends a line on its own reading as the carriage return it stands for.
    uint8_t read_once(uint8_t byte);
    // The last byte handed out goes back (never a carriage return that was put in).
    void step_back() { after_carriage_return_ = before_last_; }

private:
    bool after_carriage_return_ = false;  // the last byte handed out was CR
    bool before_last_ = false;            // the same, one byte earlier
};

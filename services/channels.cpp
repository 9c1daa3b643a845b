// Text file channels: numbered disk files with one 512-byte buffer each, read item by
// item and written by print statements.
//
// The records live in a fixed pool rather than a heap: the DOS program has one 64K
// segment for code, data, stack and string space, and DOS itself gives a program few
// handles (FILES=20 less the five standard ones). Opening a channel when every record
// is in use fails as DOS having no free handle would: 53 for Input, 75 for Append.
#include "services/channels.h"

#include "platform/pc.h"
#include "services/channel_path.h"
#include "services/console.h"
#include "services/dos_errors.h"
#include "services/line_ends.h"
#include "services/named_files.h"
#include "services/program_frame.h"
#include "services/statement.h"

namespace {

constexpr int channel_pool_size = 16;
constexpr int erased_name_count = 4;          // names a run makes anew: checked or side files
constexpr uint32_t input_byte_limit = 65536;  // past what any drop file or sysop file holds
constexpr uint16_t buffer_size = 512;
constexpr uint32_t append_search_bytes = 128;  // Append looks for a Ctrl-Z this far back
constexpr int16_t raw_piece_size = 255;        // the raw item is gathered in such pieces

constexpr uint8_t ctrl_z = 0x1A;
constexpr uint8_t blank = 0x20;
constexpr uint8_t tab = 0x09;
constexpr uint8_t line_feed = 0x0A;
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t quote = 0x22;
constexpr uint8_t comma = ',';
constexpr uint8_t nul = 0x00;

constexpr int end_of_data = -1;

struct Channel {
    bool open;
    uint8_t number;
    ChannelMode mode;
    uint16_t handle;
    FullPath path;  // as formed at open, for the second-Append test
    uint8_t buffer[buffer_size];
    uint16_t count;       // Input: valid bytes in buffer; Append: bytes waiting
    uint16_t next;        // Input: index of the next byte to hand out
    bool end_of_data;     // Input: no more bytes, never cleared again
    LineEnds line_ends;   // Input: the host's line ends
    bool created;         // Append: the open made the file
    bool stored;          // Append: bytes were given to it
    uint32_t bytes_read;  // Input: bytes handed out, held to input_byte_limit
    bool on_new_line;     // Append: the file is empty or ends with a line end
    bool whole_or_none;   // Append: a new file, removed when the run cannot finish it
};

Channel channels[channel_pool_size] = {};  // all zero, with no code run at start

// Names that check_erased found gone, and the new files of open_new_channel: their Append
// open makes a new file only.
FullPath erased_names[erased_name_count] = {};
int erased_names_held = 0;

bool was_erased(const FullPath& path) {
    for (int i = 0; i < erased_names_held; ++i)
        if (erased_names[i] == path) return true;
    return false;
}

void remember_erased(const FullPath& path) {
    if (was_erased(path) || erased_names_held == erased_name_count) return;
    erased_names[erased_names_held++] = path;
}

// ---- records --------------------------------------------------------------------------

bool valid_number(int16_t number) { return number >= 1 && number <= 255; }

Channel* find_open(int16_t number) {
    for (Channel& channel : channels) {
        if (channel.open && channel.number == number) return &channel;
    }
    return nullptr;
}

Channel* free_record() {
    for (Channel& channel : channels) {
        if (!channel.open) return &channel;
    }
    return nullptr;
}

// The channel a read_item or select_output names: 52 unless it is open.
Channel& named_channel(int16_t number) {
    Channel* channel = valid_number(number) ? find_open(number) : nullptr;
    if (channel == nullptr) raise_error(RunTimeError::bad_file_name_or_number);
    return *channel;
}

// A print statement that targets it goes to the screen from here on.
void take_out_of_open_set(Channel& channel) { channel.open = false; }

// The channel of the statement target; nullptr: the screen.
Channel* target_channel() { return find_open(statement_target()); }

// Raises error after closing a handle that no channel will own; error is worked out
// before the close so that the close cannot change the extended error it asked for.
[[noreturn]] void close_and_raise(uint16_t handle, RunTimeError error) {
    pc::close_file(handle);
    raise_error(error);
}

// ---- reading bytes --------------------------------------------------------------------

void reset_buffer(Channel& channel) {
    channel.count = 0;
    channel.next = 0;
    channel.end_of_data = false;
    channel.line_ends = LineEnds();
}

// The DOS error of a failed read or seek, or the byte or position.
using ByteResult = pc::Result<int>;
using PositionResult = pc::Result<uint32_t>;

ByteResult byte_read(int byte) { return ByteResult{0, byte}; }

// The next byte as the file holds it, left in the buffer, or end_of_data at the file's
// end.
ByteResult peek_file_byte(Channel& channel) {
    if (channel.end_of_data) return byte_read(end_of_data);
    if (channel.next == channel.count) {
        pc::DosResult result = pc::read_file(channel.handle, channel.buffer, buffer_size);
        if (result.error != 0) return ByteResult{result.error, end_of_data};
        channel.next = 0;
        channel.count = result.value < buffer_size ? result.value : buffer_size;
        if (channel.count == 0) {
            channel.end_of_data = true;
            return byte_read(end_of_data);
        }
    }
    return byte_read(channel.buffer[channel.next]);
}

// The next byte, or end_of_data; a Ctrl-Z ends the data and stays unread.
// An Input channel reads a line end of the host's text as CR LF.
ByteResult read_byte(Channel& channel) {
    ByteResult peeked = peek_file_byte(channel);
    if (peeked.error != 0 || peeked.value == end_of_data) return peeked;
    uint8_t next = uint8_t(peeked.value);
    if (next == ctrl_z) {
        channel.end_of_data = true;
        return byte_read(end_of_data);
    }
    if (channel.mode == ChannelMode::input && channel.line_ends.carriage_return_before(next)) {
        return byte_read(carriage_return);
    }
    if (channel.mode == ChannelMode::input && ++channel.bytes_read > input_byte_limit)
        raise_error(RunTimeError::bad_record_length);
    ++channel.next;
    return byte_read(next);
}

int next_byte(Channel& channel) {
    ByteResult read = read_byte(channel);
    if (read.error != 0) raise_error(file_io_error(read.error));
    return read.value;
}

// The next byte as the file holds it (no line end read for the host's, a Ctrl-Z a byte
// like any other), or end_of_data.
int next_raw_byte(Channel& channel) {
    ByteResult peeked = peek_file_byte(channel);
    if (peeked.error != 0) raise_error(file_io_error(peeked.error));
    if (peeked.value != end_of_data) ++channel.next;
    return peeked.value;
}

// The last byte handed out goes back once; it is still in the buffer. It is never a
// carriage return that the line ends put in: the line feed after it is always read.
void push_back(Channel& channel) {
    --channel.next;
    channel.line_ends.step_back();
}

// ---- opening --------------------------------------------------------------------------

uint16_t open_for_input(const FullPath& path) {
    pc::DosResult opened = pc::open_file(path.bytes, pc::Access::read);
    if (opened.error != 0) raise_error(input_open_error(opened.error));
    return opened.value;
}

// After its erase the name is made anew, never opened: a name there now is another
// user's, planted since the check.
uint16_t create_new(const FullPath& path) {
    pc::DosResult created = pc::create_new_file(path.bytes);
    if (created.error == pc::dos_path_not_found) raise_error(append_open_error(created.error));
    if (created.error != 0) raise_error(append_create_error(created.error));
    return created.value;
}

uint16_t open_for_append(const FullPath& path, bool& made) {
    made = true;
    if (was_erased(path)) return create_new(path);
    pc::DosResult opened = pc::open_file(path.bytes, pc::Access::read_write);
    if (opened.error == pc::dos_file_not_found) {
        // The create's handle reads and writes: the file is never opened again by name.
        pc::DosResult created = pc::create_file(path.bytes);
        if (created.error != 0) raise_error(append_create_error(created.error));
        return created.value;
    }
    made = false;
    if (opened.error == pc::dos_access_denied) {
        // Write-only access would open, but an Append channel must also read.
        pc::DosResult write_only = pc::open_file(path.bytes, pc::Access::write);
        if (write_only.error == 0) {
            close_and_raise(write_only.value, RunTimeError::path_file_access_error);
        }
        raise_error(append_open_error(write_only.error));
    }
    if (opened.error != 0) raise_error(append_open_error(opened.error));
    return opened.value;
}

PositionResult seek_to(uint16_t handle, uint32_t position) {
    return pc::seek_file(handle, int32_t(position), pc::SeekFrom::start);
}

bool ends_line(int byte) { return byte == line_feed || byte == carriage_return; }

// The first position from start on that holds no byte of the data (a Ctrl-Z or the end);
// on_new_line tells whether the data's last byte there ends a line.
PositionResult end_of_data_from(Channel& channel, uint32_t start) {
    PositionResult reached = seek_to(channel.handle, start);
    if (reached.error != 0) return reached;
    reset_buffer(channel);
    uint32_t position = start;
    for (;;) {
        ByteResult read = read_byte(channel);
        if (read.error != 0) return PositionResult{read.error, 0};
        if (read.value == end_of_data) return PositionResult{0, position};
        channel.on_new_line = ends_line(read.value);
        ++position;
    }
}

// Whether the byte before position, the data's last, ends a line: for a Ctrl-Z first in
// the bytes that the append position is looked for in.
uint16_t look_at_last_byte(Channel& channel, uint32_t position) {
    PositionResult reached = seek_to(channel.handle, position - 1);
    if (reached.error != 0) return reached.error;
    uint8_t last = 0;
    pc::DosResult read = pc::read_file(channel.handle, &last, 1);
    if (read.error != 0) return read.error;
    channel.on_new_line = ends_line(last);
    return 0;
}

// Over a closing Ctrl-Z in the last 128 bytes, else at the end: the position reached.
PositionResult position_for_append(Channel& channel) {
    channel.on_new_line = true;
    PositionResult size = pc::seek_file(channel.handle, 0, pc::SeekFrom::end);
    if (size.error != 0 || size.value == 0) return size;
    uint32_t search = size.value > append_search_bytes ? size.value - append_search_bytes : 0;
    PositionResult data_end = end_of_data_from(channel, search);
    if (data_end.error != 0) return data_end;
    if (data_end.value == search && search > 0) {
        uint16_t error = look_at_last_byte(channel, search);
        if (error != 0) return PositionResult{error, 0};
    }
    PositionResult reached = seek_to(channel.handle, data_end.value);
    reset_buffer(channel);
    return reached;
}

// ---- writing --------------------------------------------------------------------------

// Out of the open set and closed; a file the open made goes again, so that no cut or
// empty file is left of it. Returns the close's DOS error.
uint16_t close_or_remove(Channel& channel, bool remove) {
    take_out_of_open_set(channel);
    uint16_t error = pc::close_file(channel.handle).error;
    if (remove && channel.created) pc::delete_file(channel.path.bytes);
    return error;
}

// A write that failed: the channel is closed at once, its bytes not yet written lost.
[[noreturn]] void write_failed(Channel& channel, RunTimeError error) {
    close_or_remove(channel, true);
    raise_error(error);
}

void write_full_buffer(Channel& channel) {
    pc::DosResult written = pc::write_file(channel.handle, channel.buffer, buffer_size);
    channel.count = 0;  // written or lost
    if (written.error != 0) write_failed(channel, file_io_error(written.error));
    if (written.value < buffer_size) write_failed(channel, RunTimeError::disk_full);
}

// A block goes to the file only when a byte arrives for a full buffer.
void store(Channel& channel, const uint8_t* bytes, int16_t length) {
    while (length > 0) {
        if (channel.count == buffer_size) write_full_buffer(channel);
        uint16_t room = buffer_size - channel.count;
        uint16_t part = uint16_t(length) < room ? uint16_t(length) : room;
        __builtin_memcpy(channel.buffer + channel.count, bytes, part);
        channel.stored = true;
        channel.count += part;
        bytes += part;
        length -= int16_t(part);
    }
}

// The bytes waiting on an Append channel written to its file; a failure closes it and
// removes a file the run made.
void write_waiting(Channel& channel) {
    if (channel.mode != ChannelMode::append || channel.count == 0) return;
    uint16_t waiting = channel.count;
    channel.count = 0;
    pc::DosResult written = pc::write_file(channel.handle, channel.buffer, waiting);
    if (written.error != 0) write_failed(channel, file_io_error(written.error));
    if (written.value < waiting) write_failed(channel, RunTimeError::disk_full);
}

// Written out, then closed. The channel has already left the open set, so an error
// here leaves the others for a later close.
void close_channel(Channel& channel) {
    take_out_of_open_set(channel);
    write_waiting(channel);
    uint16_t error = close_or_remove(channel, false);
    if (error != 0) raise_error(file_io_error(error));
}

// ---- items ----------------------------------------------------------------------------

// Stage 2, fed the raw item piece by piece: leading blanks, tabs and line feeds go; a
// quoted value runs to the next double quote; otherwise trailing blanks go.
class ValueBuilder {
public:
    explicit ValueBuilder(ByteString& target) : target_(target) { target_ = ByteString(); }

    void take(const uint8_t* raw, int16_t length) {
        for (int16_t i = 0; i < length; ++i) take(raw[i]);
    }

    void finish() { flush(); }

private:
    enum class State : uint8_t { leading, quoted, quoted_done, plain };

    void take(uint8_t byte) {
        switch (state_) {
        case State::leading:
            if (byte == blank || byte == tab || byte == line_feed) return;
            if (byte == quote) {
                state_ = State::quoted;
                return;
            }
            state_ = State::plain;
            take(byte);
            return;
        case State::quoted:
            if (byte == quote) {
                state_ = State::quoted_done;
            } else {
                emit(byte);
            }
            return;
        case State::quoted_done: return;
        case State::plain:
            if (byte == blank) {
                ++pending_blanks_;
                return;
            }
            for (; pending_blanks_ > 0; --pending_blanks_) emit(blank);
            emit(byte);
            return;
        }
    }

    void emit(uint8_t byte) {
        if (staged_length_ == int16_t(sizeof staged_)) flush();
        staged_[staged_length_++] = byte;
    }

    void flush() {
        if (staged_length_ > 0) target_.append(staged_, staged_length_);
        staged_length_ = 0;
    }

    ByteString& target_;
    State state_ = State::leading;
    int16_t pending_blanks_ = 0;  // trailing blanks, kept only if more text follows
    uint8_t staged_[raw_piece_size];
    int16_t staged_length_ = 0;
};

// Stage 1's collection: pieces of 255 bytes joined up to the ByteString maximum.
class RawItem {
public:
    explicit RawItem(ValueBuilder& value) : value_(value) {}

    void take(uint8_t byte) {
        if (length_ == raw_piece_size) join();
        piece_[length_++] = byte;
    }

    void finish() {
        join();
        value_.finish();
    }

private:
    void join() {
        total_ += length_;
        if (total_ > max_string_length) raise_error(RunTimeError::illegal_function_call);
        value_.take(piece_, length_);
        length_ = 0;
    }

    ValueBuilder& value_;
    uint8_t piece_[raw_piece_size];
    int16_t length_ = 0;
    int32_t total_ = 0;
};

// After a CR: an LF that follows belongs to the line end.
void finish_line_end(Channel& channel) {
    int byte = next_byte(channel);
    if (byte != end_of_data && byte != line_feed) push_back(channel);
}

void read_quoted(Channel& channel, RawItem& raw) {
    raw.take(quote);
    for (;;) {
        int byte = next_byte(channel);
        if (byte == end_of_data || byte == quote) break;
        if (byte != nul) raw.take(uint8_t(byte));
    }
    int byte;
    do byte = next_byte(channel);
    while (byte == blank);
    if (byte == carriage_return) {
        finish_line_end(channel);
    } else if (byte != comma && byte != end_of_data) {
        push_back(channel);
    }
}

void read_plain(Channel& channel, RawItem& raw, int byte) {
    bool after_line_feed = false;
    for (;; byte = next_byte(channel)) {
        if (byte == end_of_data || byte == comma) return;
        if (byte == carriage_return && !after_line_feed) {
            finish_line_end(channel);
            return;
        }
        if (byte == line_feed) {
            after_line_feed = true;
            continue;
        }
        bool dropped_cr = byte == carriage_return;  // directly after line feeds
        after_line_feed = false;
        if (dropped_cr || byte == nul) continue;
        raw.take(uint8_t(byte));
    }
}

void read_item_from(Channel& channel, ByteString& target) {
    int first;
    do first = next_byte(channel);
    while (first == blank);
    if (first == end_of_data) raise_error(RunTimeError::input_past_end_of_file);
    ValueBuilder value(target);
    RawItem raw(value);
    if (first == quote) {
        read_quoted(channel, raw);
    } else {
        read_plain(channel, raw, first);
    }
    raw.finish();
}

// The bytes up to the next line end (CR, or CR LF), the first 255 of them kept: a line
// takes no more string space than an item's piece.
void read_line_from(Channel& channel, ByteString& target) {
    int byte = next_byte(channel);
    if (byte == end_of_data) raise_error(RunTimeError::input_past_end_of_file);
    uint8_t kept[raw_piece_size];
    int16_t length = 0;
    for (; byte != end_of_data && byte != carriage_return; byte = next_byte(channel)) {
        if (length < raw_piece_size) kept[length++] = uint8_t(byte);
    }
    if (byte == carriage_return) finish_line_end(channel);
    target = ByteString();
    target.append(kept, length);
}

// The Input channel a line read or end-of-file test names: 54 for an Append channel.
Channel& input_channel(int16_t number) {
    Channel& channel = named_channel(number);
    if (channel.mode != ChannelMode::input) raise_error(RunTimeError::bad_file_mode);
    return channel;
}

// A line of at most room (up to bounded_line_room) bytes into target; after a byte
// sequence that is no such line the channel stays at its end.
LineKind read_bounded_line_from(Channel& channel, ByteString& target, int16_t room) {
    uint8_t line[bounded_line_room];
    if (room > bounded_line_room) room = bounded_line_room;
    int16_t length = 0;
    int byte = next_raw_byte(channel);
    if (byte == end_of_data) return LineKind::end_of_file;
    for (; byte != end_of_data && byte != carriage_return && byte != line_feed;
         byte = next_raw_byte(channel)) {
        if (length == room) break;
        line[length++] = uint8_t(byte);
    }
    if (byte == carriage_return && next_raw_byte(channel) == line_feed) {
        target = ByteString::copy_of(line, length);
        return LineKind::line;
    }
    channel.end_of_data = true;
    return LineKind::not_a_line;
}

// An open's channel number: 52 unless valid, 55 when already open.
void check_number_to_open(int16_t number) {
    if (!valid_number(number)) raise_error(RunTimeError::bad_file_name_or_number);
    if (find_open(number) != nullptr) raise_error(RunTimeError::file_already_open);
}

// The record an open takes; none free fails as DOS having no free handle would.
Channel& record_for_open(ChannelMode mode) {
    Channel* channel = free_record();
    if (channel == nullptr) {
        raise_error(mode == ChannelMode::input ? input_open_error(pc::dos_too_many_open_files)
                                               : append_open_error(pc::dos_too_many_open_files));
    }
    return *channel;
}

}  // namespace

void open_channel(const ByteString& path, int16_t number, ChannelMode mode) {
    SERVICE_STATEMENT();
    FormedPath formed = form_full_path(path);
    const FullPath& full = formed.full;
    check_number_to_open(number);
    if (formed.form == PathForm::device) raise_error(RunTimeError::device_unavailable);
    if (mode == ChannelMode::append) {
        for (const Channel& channel : channels) {
            if (channel.open && channel.path == full) {
                raise_error(RunTimeError::file_already_open);
            }
        }
    }
    Channel* channel = &record_for_open(mode);

    bool made = false;
    uint16_t handle =
        mode == ChannelMode::input ? open_for_input(full) : open_for_append(full, made);
    channel->number = uint8_t(number);
    channel->mode = mode;
    channel->handle = handle;
    channel->path = full;
    channel->created = made;
    channel->stored = false;
    channel->bytes_read = 0;
    reset_buffer(*channel);
    channel->whole_or_none = false;
    if (mode == ChannelMode::append) {
        PositionResult positioned = position_for_append(*channel);
        if (positioned.error != 0) write_failed(*channel, file_io_error(positioned.error));
    }
    channel->open = true;
}

void open_new_channel(const ByteString& path, int16_t number) {
    SERVICE_STATEMENT();
    remember_erased(form_full_path(path).full);  // made anew, never opened
    open_channel(path, number, ChannelMode::append);
    find_open(number)->whole_or_none = true;
}

bool open_channel_if_found(const ByteString& path, int16_t number) {
    SERVICE_STATEMENT();
    if (pc::file_attributes(form_full_path(path).full.bytes).error != 0) return false;
    open_channel(path, number, ChannelMode::input);
    return true;
}

void open_named_channel(const ByteString& name, int16_t number) {
    SERVICE_STATEMENT();
    NamedFile named;
    form_named_file(name, named);
    check_number_to_open(number);
    Channel& channel = record_for_open(ChannelMode::input);
    pc::DosResult opened = pc::open_named_for_reading(named.bytes);
    if (opened.error != 0) raise_error(input_open_error(opened.error));
    channel.number = uint8_t(number);
    channel.mode = ChannelMode::input;
    channel.handle = opened.value;
    channel.path = FullPath{};  // never the path of an Append channel
    reset_buffer(channel);
    channel.whole_or_none = false;
    channel.open = true;
}

void read_item(int16_t number, ByteString& target) {
    SERVICE_STATEMENT();
    Channel& channel = named_channel(number);
    if (channel.mode == ChannelMode::append) raise_error(RunTimeError::input_past_end_of_file);
    set_statement_target(channel.number);
    read_item_from(channel, target);
}

void read_line(int16_t number, ByteString& target) {
    SERVICE_STATEMENT();
    Channel& channel = input_channel(number);
    set_statement_target(channel.number);
    read_line_from(channel, target);
}

bool end_of_file(int16_t number) {
    SERVICE_STATEMENT();
    Channel& channel = input_channel(number);
    ByteResult peeked = peek_file_byte(channel);
    if (peeked.error != 0) raise_error(file_io_error(peeked.error));
    return peeked.value == end_of_data || peeked.value == ctrl_z;
}

bool appends_on_new_line(int16_t number) {
    SERVICE_STATEMENT();
    Channel& channel = named_channel(number);
    if (channel.mode != ChannelMode::append) raise_error(RunTimeError::bad_file_mode);
    return channel.on_new_line;
}

LineKind read_bounded_line(int16_t number, ByteString& target, int16_t room) {
    SERVICE_STATEMENT();
    Channel& channel = input_channel(number);
    set_statement_target(channel.number);
    return read_bounded_line_from(channel, target, room);
}

void select_output(int16_t number) {
    PRINT_STATEMENT_PART();
    Channel& channel = named_channel(number);
    if (channel.mode == ChannelMode::input) raise_error(RunTimeError::bad_file_mode);
    set_statement_target(channel.number);
}

void print_text(const ByteString& text) {
    PRINT_STATEMENT_PART();
    Channel* target = target_channel();
    if (target == nullptr) {
        screen_write(text);
        return;
    }
    store(*target, text.bytes(), text.length());
}

void print_line(const ByteString& text) {
    SERVICE_STATEMENT();
    Channel* target = target_channel();
    if (target == nullptr) {
        screen_write(text);
        screen_line_end();
        return;
    }
    static constexpr uint8_t line_end[] = {carriage_return, line_feed};
    store(*target, text.bytes(), text.length());
    store(*target, line_end, 2);
}

void write_out(int16_t number) {
    SERVICE_STATEMENT();
    write_waiting(named_channel(number));
}

void close_channel(int16_t number) {
    SERVICE_STATEMENT();
    close_channel(named_channel(number));
}

void close_all() {
    SERVICE_STATEMENT();
    for (Channel& channel : channels) {
        if (channel.open) close_channel(channel);
    }
    erased_names_held = 0;  // the names made anew go with the channels
}

void remove_unfinished_files() {
    for (Channel& channel : channels) {
        bool unfinished = channel.created && (!channel.stored || channel.whole_or_none);
        if (channel.open && unfinished) close_or_remove(channel, true);
    }
}

void prepare_erase(const ByteString& path) {
    SERVICE_STATEMENT();
    form_full_path(path);
}

void check_erased(const ByteString& path) {
    SERVICE_STATEMENT();
    const FullPath full = form_full_path(path).full;
    // Any failure to find it (a missing directory included) leaves it to the open.
    if (pc::file_attributes(full.bytes).error == 0)
        raise_error(RunTimeError::path_file_access_error);
    remember_erased(full);
}

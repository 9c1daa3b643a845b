// The door's switches: each argument taken as a door-kit switch ("-N 2", "-n2", "/N 2")
// or a long option ("--node=2", "--node 2"), its value checked, the values kept.
#include "door/door_options.h"
#include "services/usage.h"

namespace {

enum class SwitchName : uint8_t { node, drop_file, keep, display_node, hints };

// One switch: its letter (0: long form only), long name, and for a number its range and
// the words that name a wrong value of it.
struct Switch {
    SwitchName name;
    char letter;
    const char* long_name;
    uint16_t least, most;     // 0, 0: a text value
    const char* wrong_value;  // "invalid node '"
    const char* range;        // "' (a number from 1 to 999)"
};

constexpr Switch switches[] = {
    {SwitchName::node, 'N', "node", 1, 999, "invalid node '", "' (a number from 1 to 999)"},
    {SwitchName::drop_file, 'D', "drop-file", 0, 0, nullptr, nullptr},
    {SwitchName::keep, 'K', "keep", 1, 99, "invalid number of callers to keep '",
     "' (a number from 1 to 99)"},
    {SwitchName::display_node, 'F', "display-node", 1, 999, "invalid display node '",
     "' (a number from 1 to 999)"},
    {SwitchName::hints, 0, "hints", 0, 0, nullptr, nullptr},
};

// The values as read: numbers, and the texts of the arguments (they live for the run).
struct SwitchValues {
    uint16_t node = 1;
    const char* drop_place = nullptr;
    uint8_t keep = 1;
    uint16_t display_node = 0;
    const char* hints_file = nullptr;
};

SwitchValues values;
DoorOptions options;  // made from values at the first door_options()
bool options_made = false;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int16_t length_of(const char* text) {
    int16_t length = 0;
    while (text[length] != 0 && length < max_string_length) ++length;
    return length;
}

// "name" or "name=value" against a long name: the value (after '='), "" when there is
// none, nullptr when the names differ.
const char* long_match(const char* written, const char* long_name) {
    for (; *long_name != 0; ++written, ++long_name)
        if (*written != *long_name) return nullptr;
    if (*written == '=') return written + 1;
    return *written == 0 ? written : nullptr;
}

const Switch* by_letter(char letter) {
    for (const Switch& each : switches)
        if (each.letter != 0 && each.letter == upper(letter)) return &each;
    return nullptr;
}

const Switch* by_long_name(const char* written, const char** value) {
    for (const Switch& each : switches)
        if ((*value = long_match(written, each.long_name)) != nullptr) return &each;
    return nullptr;
}

// Decimal digits only, leading zeros allowed, within the switch's range.
uint16_t number_of(const Switch& taken, const char* value) {
    uint16_t number = 0;
    bool digits = *value != 0;
    for (const char* at = value; *at != 0 && digits; ++at) {
        digits = *at >= '0' && *at <= '9';
        if (number <= taken.most) number = static_cast<uint16_t>(number * 10 + (*at - '0'));
    }
    if (!digits || number < taken.least || number > taken.most)
        reject_argument(taken.wrong_value, value, taken.range);
    return number;
}

void keep_value(const Switch& taken, const char* value) {
    switch (taken.name) {
    case SwitchName::node: values.node = number_of(taken, value); break;
    case SwitchName::drop_file:
        if (length_of(value) == max_string_length)
            reject_argument("drop file path too long '", value, "'");
        values.drop_place = value;
        break;
    case SwitchName::keep: values.keep = static_cast<uint8_t>(number_of(taken, value)); break;
    case SwitchName::display_node: values.display_node = number_of(taken, value); break;
    case SwitchName::hints: values.hints_file = value; break;
    }
}

// The switch as written, for the report of a missing value: "-N", "/n", "--node".
struct Written {
    char text[16];
};

Written short_form(const char* argument) { return Written{{argument[0], argument[1], 0}}; }

Written long_form(const Switch& taken) {
    Written written{{'-', '-'}};
    for (int i = 0; taken.long_name[i] != 0 && i + 3 < int(sizeof written.text); ++i)
        written.text[i + 2] = taken.long_name[i];
    return written;
}

[[noreturn]] void reject_missing(const char* written) {
    reject_argument("option '", written, "' needs a value");
}

// The value of a switch: the text that follows it in its argument, else the next
// argument; an empty one is missing. Returns the index of the argument after it.
uint16_t take(const Switch& taken, const char* attached, uint16_t next, const char* written) {
    const char* value = attached;
    if (*value == 0) {
        value = command_argument(next);
        if (value == nullptr) reject_missing(written);
        ++next;
    }
    if (*value == 0) reject_missing(written);
    keep_value(taken, value);
    return next;
}

bool is_switch_start(char c) { return c == '-' || (c == '/' && host_takes_slash_switches()); }

// Reads the argument at index and what value it takes; returns the index after them.
uint16_t read_argument(uint16_t index) {
    const char* argument = command_argument(index);
    if (argument[0] == '-' && argument[1] == '-' && argument[2] != 0 && host_takes_long_options()) {
        const char* attached = nullptr;
        const Switch* taken = by_long_name(argument + 2, &attached);
        if (taken == nullptr) reject_argument("unknown option '", argument, "'");
        Written written = long_form(*taken);
        if (attached[-1] == '=' && *attached == 0) reject_missing(written.text);
        return take(*taken, attached, static_cast<uint16_t>(index + 1), written.text);
    }
    if (!is_switch_start(argument[0]) || argument[1] == 0)
        reject_argument("unexpected argument '", argument, "'");
    const Switch* taken = by_letter(argument[1]);
    if (taken == nullptr) reject_argument("unknown option '", argument, "'");
    Written written = short_form(argument);
    return take(*taken, argument + 2, static_cast<uint16_t>(index + 1), written.text);
}

}  // namespace

void read_door_switches() {
    values = SwitchValues{};
    options_made = false;
    for (uint16_t index = 0; command_argument(index) != nullptr;) index = read_argument(index);
    if (values.hints_file != nullptr) send_host_hints_to(values.hints_file);
}

const DoorOptions& door_options() {
    if (options_made) return options;
    options.node = values.node;
    options.keep = values.keep;
    options.display_node = values.display_node;
    const char* drop = values.drop_place;
    options.drop_place = ByteString();
    if (drop != nullptr)
        options.drop_place =
            ByteString::copy_of(reinterpret_cast<const uint8_t*>(drop), length_of(drop));
    options_made = true;
    return options;
}

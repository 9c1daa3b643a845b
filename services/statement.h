// The statement in progress: its place in the main routine, for error reports, and the
// target of its print statement. Its only owner: the outermost service's end ends it.
#pragma once
#include <stdint.h>

// Every service that a main routine calls opens a Statement with its return address;
// nested services keep the outermost one. When the outermost one closes, the statement
// is over and the target is the screen again, except after select_output and print_text,
// whose print statement goes on.
enum class StatementEnd : uint8_t { ends, goes_on };

class Statement {
public:
    explicit Statement(const void* return_address, StatementEnd end = StatementEnd::ends);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

private:
    StatementEnd end_;
};
#define SERVICE_STATEMENT() Statement statement_here(__builtin_return_address(0))
#define PRINT_STATEMENT_PART() \
    Statement statement_here(__builtin_return_address(0), StatementEnd::goes_on)

// The channel number that print statements write to; 0: the screen.
constexpr uint8_t screen_target = 0;
uint8_t statement_target();
void set_statement_target(uint8_t channel);  // by select_output and read_item

// The place of the statement in progress (the outermost service's return address).
const void* statement_place();

// Before the first statement: none in progress, the target the screen; place stands for
// the statement until the first one opens (start_program's own return address).
void start_statements(const void* place);
// The raise path: the statement in progress is abandoned, its target is the screen.
void abandon_statement();

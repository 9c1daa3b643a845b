// The statement in progress: its place, its depth of nested services and its target.
#include "services/statement.h"

namespace {

struct StatementState {
    const void* place = nullptr;
    int depth = 0;  // services open inside the statement
    uint8_t target = screen_target;
};

StatementState statement;

}  // namespace

Statement::Statement(const void* return_address, StatementEnd end) : end_(end) {
    if (statement.depth++ == 0) statement.place = return_address;
}

Statement::~Statement() {
    if (--statement.depth == 0 && end_ == StatementEnd::ends) statement.target = screen_target;
}

uint8_t statement_target() { return statement.target; }
void set_statement_target(uint8_t channel) { statement.target = channel; }
const void* statement_place() { return statement.place; }

void start_statements(const void* place) {
    statement = StatementState{};
    statement.place = place;
}

// The services still open keep their depth: a failure in the end sequence is reported
// at the place of the statement that was in progress.
void abandon_statement() { statement.target = screen_target; }

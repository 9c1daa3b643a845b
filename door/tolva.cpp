// TOLVA: the last-caller door.
#include "door/door.h"
#include "services/program_frame.h"

int main() {
    start_program("TOLVA   ");
    door_main();
}

// TOLVACFG: the sysop set-up.
#include "services/program_frame.h"
#include "setup/setup_main.h"

int main() {
    start_program("TOLVACFG");
    setup_main();
}

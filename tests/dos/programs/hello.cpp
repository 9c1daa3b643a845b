// Smallest check that a program starts, writes to standard output and ends.
#include "platform/pc.h"

int main() {
    static const char text[] = "Hello from DOS\r\n";
    pc::write_file(1, text, sizeof text - 1);
    return 3;
}

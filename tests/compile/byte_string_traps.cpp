// Ways to keep bytes past their life that ByteString and ByteView refuse at compile
// time: built with TRAP=n each must fail to compile; with TRAP=0 the safe forms beside
// them compile. tests/check_compile_traps.sh builds it each way.
#include <stdint.h>

#include "services/byte_string.h"

void print(const ByteString& text);

#if TRAP == 0
// A value from a local array owns a copy; a view goes to one call; assigning copies.
ByteString returned_copy() {
    const uint8_t text[2] = {'a', 'b'};
    return ByteString::copy_of(text, 2);
}
void printed_view() {
    const uint8_t text[2] = {'a', 'b'};
    print(ByteView(text, 2));
}
void assigned_view(ByteString& target) {
    const uint8_t text[2] = {'a', 'b'};
    target = ByteView(text, 2);
}
ByteString literal() { return ByteString("ab"); }
#elif TRAP == 1
// A constant over a local array, returned.
ByteString returned_constant() {
    const uint8_t text[2] = {'a', 'b'};
    return ByteString(text, 2);
}
#elif TRAP == 2
// A local char array taken for a literal.
ByteString returned_array() {
    char text[3] = {'a', 'b', 0};
    return ByteString(text);
}
#elif TRAP == 3
// A view made into a returned value.
ByteString returned_view() {
    const uint8_t text[2] = {'a', 'b'};
    return ByteView(text, 2);
}
#elif TRAP == 4
// A view returned by name.
ByteView returned_named_view() {
    const uint8_t text[2] = {'a', 'b'};
    ByteView view(text, 2);
    return view;
}
#elif TRAP == 5
// A view stored in a value that outlives the call.
struct Kept {
    ByteString text;
};
Kept kept_view(const uint8_t* bytes) { return Kept{ByteView(bytes, 2)}; }
#elif TRAP == 6
// A view copied into another view.
void copied_view(const ByteView& view) {
    ByteView copy(view);
    print(copy);
}
#endif

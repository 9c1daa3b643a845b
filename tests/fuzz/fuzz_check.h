// A property of the code under fuzzing that must hold: a failure stops the fuzzer with
// the input that broke it.
#pragma once
#include <stdio.h>
#include <stdlib.h>

#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__,      \
                    #condition);                                                     \
            abort();                                                                 \
        }                                                                            \
    } while (0)

// A property of the code under fuzzing that must hold: a failure stops the fuzzer with
// the input that broke it.
#pragma once
#include <stdio.h>
#include <stdlib.h>

#include "services/program_frame.h"

#define FUZZ_CHECK(condition)                                                                \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                         \
        }                                                                                    \
    } while (0)

// The exit code a run ends with is held to the frame's own rule, exit_code_of.

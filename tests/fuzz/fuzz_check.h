// A property of the code under fuzzing that must hold: a failure stops the fuzzer with
// the input that broke it.
#pragma once
#include <stdio.h>
#include <stdlib.h>

#include "services/run_time_error.h"

#define FUZZ_CHECK(condition)                                                                \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                         \
        }                                                                                    \
    } while (0)

// The exit code a run ends with after current_error(): 0 for the normal end and the
// break stop, the error's number, 255 for numbers beyond a byte.
inline int exit_code_of(RunTimeError error) {
    if (error == RunTimeError::none || error == RunTimeError::break_stop) return 0;
    int number = static_cast<int>(error);
    return number <= 255 ? number : 255;
}

# Where musl's libraries and headers are, as its compiler wrapper (musl-gcc) answers: the
# files a static link of an empty program takes, and the stdio.h it includes, so Debian's,
# Fedora's, Alpine's or a home-built layout are found alike. A compiler that targets musl
# itself (Alpine's gcc) stands in for the wrapper. Sets MUSL_ROOT and MUSL_INCLUDE.
find_program(MUSL_GCC NAMES musl-gcc DOC "musl's compiler wrapper")
if(NOT MUSL_GCC)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE compiler_target OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(compiler_target MATCHES "-musl")
    set(MUSL_GCC ${CMAKE_C_COMPILER})
  endif()
endif()

set(musl_found_root "")
set(musl_found_include "")
if(MUSL_GCC)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/musl_probe)
  file(WRITE ${probe}/empty.c "#include <stdio.h>\nint main(void) { return 0; }\n")
  # The link's trace names each file it takes: musl's libc.a among them.
  execute_process(COMMAND ${MUSL_GCC} -static -o ${probe}/empty ${probe}/empty.c -Wl,-t
                  OUTPUT_VARIABLE linked ERROR_VARIABLE linked RESULT_VARIABLE link_result)
  string(REGEX MATCH "[^\n]*/libc\\.a" libc_path "${linked}")
  if(link_result EQUAL 0 AND libc_path)
    string(REGEX REPLACE "\\(.*" "" libc_path "${libc_path}")
    get_filename_component(musl_found_root ${libc_path} DIRECTORY)
  endif()
  # The headers: the directory of the stdio.h the wrapper includes.
  execute_process(COMMAND ${MUSL_GCC} -M -E ${probe}/empty.c
                  OUTPUT_VARIABLE included RESULT_VARIABLE include_result)
  string(REGEX MATCH "[^ \t\n\\\\:]*/stdio\\.h" stdio_path "${included}")
  if(include_result EQUAL 0 AND stdio_path)
    get_filename_component(musl_found_include ${stdio_path} DIRECTORY)
  endif()
endif()
set(MUSL_ROOT ${musl_found_root} CACHE PATH "musl's libraries and start files")
set(MUSL_INCLUDE ${musl_found_include} CACHE PATH "musl's headers")

# tolva, tolvacfg and doscmd compiled against musl's headers and linked statically with
# musl's libc.a and no C++ library (included by CMakeLists.txt when TOLVA_MUSL is on).
# The services and the Linux stand-in are compiled once more for them; the tests keep
# the libraries built on the system's C library.
# MUSL_ROOT and MUSL_INCLUDE given on the command line are taken as they are.
if(NOT MUSL_ROOT OR NOT MUSL_INCLUDE)
  include(platform/posix/musl_find.cmake)
endif()
set(musl_parts ${MUSL_ROOT}/libc.a ${MUSL_ROOT}/crt1.o ${MUSL_ROOT}/crti.o ${MUSL_ROOT}/crtn.o
    ${MUSL_INCLUDE}/stdio.h)
foreach(part ${musl_parts})
  if(NOT EXISTS ${part})
    unset(MUSL_ROOT CACHE)
    unset(MUSL_INCLUDE CACHE)
    message(FATAL_ERROR "musl not found: no ${part} (musl-gcc, musl's compiler wrapper "
                        "from Debian's musl-tools or Fedora's musl-gcc, names where musl is; "
                        "CMAKE_FLAGS=-DMUSL_GCC=PATH names another wrapper); "
                        "make CMAKE_FLAGS=-DTOLVA_MUSL=OFF builds on the system's C library")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE COMPILER_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(part crtbeginT.o crtend.o)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${part}
                  OUTPUT_VARIABLE ${part} OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                OUTPUT_VARIABLE COMPILER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)

# Only musl's headers and the compiler's own (stddef.h ...), never the C++ library's.
# Objects over a KiB go to sections of their own after the others (the medium code
# model's large data), so that a run's small statics share a few pages.
set(MUSL_COMPILE_FLAGS ${FREESTANDING_FLAGS} -nostdinc -mcmodel=medium -mlarge-data-threshold=1024
    "SHELL:-isystem ${MUSL_INCLUDE}" "SHELL:-isystem ${COMPILER_INCLUDE}")

add_library(services_musl STATIC ${SERVICE_SOURCES})
add_library(platform_posix_musl STATIC ${POSIX_SOURCES})
add_executable(tolva ${DOOR_SOURCES})
add_executable(tolvacfg ${SETUP_SOURCES})
add_executable(doscmd ${DOSCMD_SOURCES})
target_link_libraries(tolva PRIVATE services_musl platform_posix_musl)
target_link_libraries(tolvacfg PRIVATE services_musl platform_posix_musl)
target_link_libraries(doscmd PRIVATE platform_posix_musl)
foreach(target services_musl platform_posix_musl ${PROGRAMS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${MUSL_COMPILE_FLAGS})
endforeach()

# The start files around the program (crt1 calls the platform's entry, command_line),
# musl's C library and the compiler's run-time; nothing else. The code and the read-only
# data in one segment: two mappings fewer to set up at each start, and fewer pages.
foreach(program ${PROGRAMS})
  target_link_options(${program} PRIVATE -static -nostdlib -Wl,--gc-sections -Wl,--wrap=main
    -Wl,-z,noseparate-code
    ${MUSL_ROOT}/crt1.o ${MUSL_ROOT}/crti.o ${crtbeginT.o})
  target_link_libraries(${program} PRIVATE
    -Wl,--start-group ${MUSL_ROOT}/libc.a ${COMPILER_RUNTIME} -Wl,--end-group
    ${crtend.o} ${MUSL_ROOT}/crtn.o)
endforeach()

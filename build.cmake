# What every CMake project of the tree shares (the native build, its DOS target and the
# fuzz targets): the source lists, globbed once, and the compiler flags of the portable
# layers. TOLVA_ROOT is the top of the tree.
file(GLOB SERVICE_SOURCES CONFIGURE_DEPENDS ${TOLVA_ROOT}/services/*.cpp)
file(GLOB DOOR_SOURCES CONFIGURE_DEPENDS ${TOLVA_ROOT}/door/*.cpp)
file(GLOB SETUP_SOURCES CONFIGURE_DEPENDS ${TOLVA_ROOT}/setup/*.cpp)
# The Linux stand-in, by room: drives, names and files; the terminal, the display and the
# keyboard; processes and signals; host errors and hints (doscmd, its own program, apart).
set(POSIX_ROOMS drives terminal process hints)
set(POSIX_GLOBS ${TOLVA_ROOT}/platform/posix/*.cpp)
foreach(room ${POSIX_ROOMS})
  list(APPEND POSIX_GLOBS ${TOLVA_ROOT}/platform/posix/${room}/*.cpp)
endforeach()
file(GLOB POSIX_SOURCES CONFIGURE_DEPENDS ${POSIX_GLOBS})
file(GLOB DOSCMD_SOURCES CONFIGURE_DEPENDS ${TOLVA_ROOT}/platform/posix/doscmd/*.cpp)

# The language and the warnings of every build; TOLVA_WERROR makes warnings errors.
set(TOLVA_CXX_STANDARD 20)
option(TOLVA_WERROR "Treat compiler warnings as errors (make sets it when CI=true)" OFF)
set(WARNING_FLAGS -Wall -Wextra)
if(TOLVA_WERROR)
  list(APPEND WARNING_FLAGS -Werror)
endif()

# door/, setup/, services/ and the Linux stand-in are freestanding in every build, and
# see none of the C++ library's headers.
set(FREESTANDING_FLAGS -ffreestanding -fno-exceptions -fno-rtti -nostdinc++)

# The DOS build's code generation: 16-bit code for a 386 in one small segment, no
# run-time library, nothing that needs one (unwind tables, stack protector, guarded
# statics, atexit), each function and datum in its own section for the linker to drop.
# The DOS build takes the language and the warnings from here too.
set(DOS_CXX_FLAGS
  -std=c++${TOLVA_CXX_STANDARD} ${WARNING_FLAGS}
  -m16 -march=i386 -Os ${FREESTANDING_FLAGS} -nostdlib -fno-pic
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fno-threadsafe-statics -fno-use-cxa-atexit -mpreferred-stack-boundary=2
  -ffunction-sections -fdata-sections)

# Front door of the build: native programs with CMake, the DOS programs, tests, demo,
# install and the release files.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# Options for every CMake configure of make, make test, make install's build and make dos,
# such as CMAKE_FLAGS=-DTOLVA_MUSL=OFF (the system's C library instead of musl).
CMAKE_FLAGS ?=
# Compiler warnings are errors in CI (CI=true), in every build.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)
# make builds here too, for make install (which builds nothing) and make dist: Release, no
# tests.
RELEASE_BUILD = $(BUILD)/release

.PHONY: all native test check-test-tools demo dos install uninstall release dist clean bench

# The programs of the normal build, and the release build make install installs.
all: native release

# The three programs and nothing else (their manual pages are made when CMake configures);
# make test builds the tests.
PROGRAMS = tolva tolvacfg doscmd
native:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_WERROR=$(WERROR) \
	  $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

# Every test of the normal build (the DOS tests too, when DOSBox is there); then the
# native programs and tests again with AddressSanitizer and UBSan, where any report fails
# the run (the end-to-end tests run the sanitized programs): only what the sanitizers can
# add, so not the checks of the sources or the release files (labels static, packaging);
# then the fuzz targets, JOBS at a time, each for FUZZ_SECONDS over its seed corpus.
SANITIZE_BUILD = $(BUILD)/asan
SANITIZER_LOG = $(abspath $(SANITIZE_BUILD))/sanitizer-reports/report
FUZZ_SECONDS ?= 12
SANITIZER_OPTIONS = \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:log_path=$(SANITIZER_LOG) \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZER_LOG)

test: check-test-tools native
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_SANITIZE=ON \
	  -DDOSBOX=OFF -DTOLVA_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	rm -rf $(dir $(SANITIZER_LOG)) && mkdir -p $(dir $(SANITIZER_LOG))
	cd $(SANITIZE_BUILD) && $(SANITIZER_OPTIONS) ctest --output-on-failure -j $(JOBS) \
	  --label-exclude '^(static|packaging)$$'
	@if [ -n "$$(ls -A $(dir $(SANITIZER_LOG)))" ]; then \
	  cat $(dir $(SANITIZER_LOG))*; echo "sanitizer reports above" >&2; exit 1; fi
	JOBS=$(JOBS) WERROR=$(WERROR) sh tests/fuzz/run.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

# What make test needs beyond g++, CMake and make, each missing one named.
check-test-tools:
	@sh tools/check_tools.sh test

# Benchmarks (Google Benchmark) of the item scanner, the screen and the terminal, and of
# whole runs of the door against the start of the interpreter alone; then bench_runs:
# whole runs timed by bench/run_timer (no C library, pinned to one CPU) as ratios to their
# hand-written limit and to their floors measured in the same rounds, with their page
# faults and memory. Built without the tests.
bench:
	@sh tools/check_tools.sh bench
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DTOLVA_BENCH=ON -DTOLVA_NO_TESTS=ON \
	  -DTOLVA_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS)
	$(BUILD)/bench/bench/bench_services
	$(BUILD)/bench/bench/bench_platform
	$(BUILD)/bench/bench/bench_runs

demo: native
	sh tools/demo.sh $(BUILD)

# The programs as they are installed and packaged: Release, stripped when installed.
# Packagers who want them on the system's C library, linked dynamically, add
# -DTOLVA_MUSL=OFF -DTOLVA_STATIC=OFF through INSTALL_CMAKE_FLAGS.
release:
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTOLVA_NO_TESTS=ON \
	  -DTOLVA_WERROR=$(WERROR) $(CMAKE_FLAGS) $(INSTALL_CMAKE_FLAGS) >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# Stripped programs into DESTDIR/PREFIX/bin, manual pages into .../share/man/man1, and the
# install's manifest into .../share/tolva, from the release build that make made: install
# builds nothing (it is often run as root in a user's tree) and says so when there is
# nothing built. Uninstall with the same DESTDIR and PREFIX
# removes the files of that manifest that are unchanged, and the directories the install
# created.
install:
	DESTDIR="$(DESTDIR)" sh tools/install.sh $(RELEASE_BUILD) "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" sh tools/uninstall.sh "$(PREFIX)"

# build/dist/TOLVA<version>.ZIP (TOLVA103.ZIP for 1.03) and
# build/dist/tolva_<version>_<arch>.deb, the same bytes from every run.
dist: release dos
	sh tools/dist.sh $(RELEASE_BUILD) $(BUILD)/dos $(BUILD)/dist

clean:
	rm -rf $(BUILD)

# The real DOS programs, TOLVA.COM and TOLVACFG.COM, into $(BUILD)/dos/.
dos:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_WERROR=$(WERROR) \
	  $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) --target dos_programs -j $(JOBS)

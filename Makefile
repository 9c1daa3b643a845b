# Front door of the build: native programs with CMake, the DOS programs, tests, demo.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: all native test demo dos install clean bench

all: native

native:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Every test of the normal build (the DOS tests too, when DOSBox is there); then the
# native programs and tests again with AddressSanitizer and UBSan, where any report fails
# the run (the end-to-end tests run the sanitized programs); then each fuzz target for
# FUZZ_SECONDS over its seed corpus.
SANITIZE_BUILD = $(BUILD)/asan
SANITIZER_LOG = $(abspath $(SANITIZE_BUILD))/sanitizer-reports/report
FUZZ_SECONDS ?= 12
SANITIZER_OPTIONS = \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:log_path=$(SANITIZER_LOG) \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZER_LOG)

test: native
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_SANITIZE=ON \
	  -DDOSBOX=OFF >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	rm -rf $(dir $(SANITIZER_LOG)) && mkdir -p $(dir $(SANITIZER_LOG))
	cd $(SANITIZE_BUILD) && $(SANITIZER_OPTIONS) ctest --output-on-failure -j $(JOBS)
	@if [ -n "$$(ls -A $(dir $(SANITIZER_LOG)))" ]; then \
	  cat $(dir $(SANITIZER_LOG))*; echo "sanitizer reports above" >&2; exit 1; fi
	JOBS=$(JOBS) sh tests/fuzz/run.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

# Benchmarks (Google Benchmark) of the item scanner, the screen and the terminal, and of
# whole runs of the door against the start of the interpreter alone; then bench_runs:
# whole runs as ratios to their floor (a static program spawning a static program doing
# nothing) measured in the same run, with their peak resident memory.
bench:
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DTOLVA_BENCH=ON >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS)
	$(BUILD)/bench/bench/bench_services
	$(BUILD)/bench/bench/bench_platform
	$(BUILD)/bench/bench/bench_runs

demo: native
	sh tools/demo.sh $(BUILD)

# The installed programs come from a Release build of their own, stripped. Packagers who
# want them linked dynamically add -DTOLVA_STATIC=OFF through INSTALL_CMAKE_FLAGS.
RELEASE_BUILD = $(BUILD)/release
install:
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTOLVA_NO_TESTS=ON \
	  $(INSTALL_CMAKE_FLAGS) >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX) --strip

clean:
	rm -rf $(BUILD)

# The real DOS programs, TOLVA.COM and TOLVACFG.COM, into $(BUILD)/dos/.
dos:
	$(MAKE) -f dos/dos.mk BUILD=$(BUILD)

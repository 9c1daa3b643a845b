# Front door of the build: native programs with CMake, the DOS programs, tests, demo.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: all native test demo dos install clean bench

all: native

native:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: native
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: native
	sh tools/demo.sh $(BUILD)

install: native
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)

# The real DOS programs, TOLVA.COM and TOLVACFG.COM, into $(BUILD)/dos/.
dos:
	$(MAKE) -f dos/dos.mk BUILD=$(BUILD)

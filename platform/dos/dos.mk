# The real DOS programs: TOLVA.COM and TOLVACFG.COM, flat 16-bit .COM images for a 386 or
# later, from the same door/, setup/ and services/ sources with platform/dos/.
# Also the small helper programs that the DOSBox tests use (tests/dosbox/programs/).
# Run by CMake's dos_programs target (make dos), which hands over the compiler flags
# (DOS_CXX_FLAGS: the language, the warnings and the code generation) and the portable sources (SERVICE_, DOOR_, SETUP_SOURCES), all
# relative to the top of the tree, the directory this runs in.
BUILD ?= build
OUT := $(BUILD)/dos
OBJ := $(OUT)/obj

ifeq ($(DOS_CXX_FLAGS),)
$(error platform/dos/dos.mk runs through CMake: make dos, or cmake --build BUILD --target dos_programs)
endif

CXX := g++
LD := ld
CXXFLAGS := $(DOS_CXX_FLAGS) -I.
ASFLAGS := -m16 -march=i386
LDFLAGS := -m elf_i386 -T platform/dos/com.ld --gc-sections -nostdlib

PLATFORM_SOURCES := $(wildcard platform/dos/*.cpp)
TEST_PROGRAM_SOURCES := $(wildcard tests/dosbox/programs/*.cpp)

# Objects are built again when the flags change.
FLAGS_STAMP := $(OBJ)/cxxflags
$(shell mkdir -p $(OBJ) && echo '$(CXXFLAGS)' | cmp -s - $(FLAGS_STAMP) || \
  echo '$(CXXFLAGS)' > $(FLAGS_STAMP))

obj = $(patsubst %.cpp,$(OBJ)/%.o,$(1))
START := $(OBJ)/platform/dos/start.o
SERVICE_OBJECTS := $(call obj,$(SERVICE_SOURCES))
PLATFORM_OBJECTS := $(call obj,$(PLATFORM_SOURCES))

.DEFAULT_GOAL := all

# Every program: start-up first, then its own objects, the services and the platform.
PROGRAMS := $(OUT)/TOLVA.COM $(OUT)/TOLVACFG.COM
$(OUT)/TOLVA.COM: $(call obj,$(DOOR_SOURCES)) $(SERVICE_OBJECTS)
$(OUT)/TOLVACFG.COM: $(call obj,$(SETUP_SOURCES)) $(SERVICE_OBJECTS)

# Test helpers: tests/dosbox/programs/name.cpp becomes NAME.COM, on the platform alone.
upper = $(shell echo '$(1)' | tr a-z A-Z)
define test_program
TEST_PROGRAMS += $(OUT)/tests/$(call upper,$(basename $(notdir $(1)))).COM
$(OUT)/tests/$(call upper,$(basename $(notdir $(1)))).COM: $(call obj,$(1))
endef
TEST_PROGRAMS :=
$(foreach source,$(TEST_PROGRAM_SOURCES),$(eval $(call test_program,$(source))))

# A .COM must leave room in its 64 KB for data, string space and stack.
MAX_COM_BYTES := 49152

.PHONY: all programs test-programs
all: programs test-programs
programs: $(PROGRAMS)
test-programs: $(TEST_PROGRAMS)

$(PROGRAMS) $(TEST_PROGRAMS): $(START) $(PLATFORM_OBJECTS) platform/dos/com.ld platform/dos/dos.mk
	@mkdir -p $(dir $@)
	$(LD) $(LDFLAGS) -o $@ -Map $(OBJ)/$(notdir $@).map $(START) $(filter %.o,$(filter-out $(START),$^))
	@size=$$(stat -c %s $@); if [ $$size -gt $(MAX_COM_BYTES) ]; then \
	  echo "$@: $$size bytes, more than $(MAX_COM_BYTES)" >&2; rm -f $@; exit 1; fi

$(OBJ)/%.o: %.cpp platform/dos/dos.mk $(FLAGS_STAMP)
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -MMD -MP -c -o $@ $<

$(OBJ)/%.o: %.S platform/dos/dos.mk
	@mkdir -p $(dir $@)
	$(CXX) $(ASFLAGS) -c -o $@ $<

-include $(shell find $(OBJ) -name '*.d' 2>/dev/null)

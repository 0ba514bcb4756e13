# Quick start: `make demo` converts the bundled example, `make test` runs every test.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
CMAKE ?= cmake
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all build demo test test-sanitize fuzz bench install clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD_DIR)/CMakeCache.txt
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

demo: build
	cd examples && ../$(BUILD_DIR)/velmora demo
	cat examples/DATA/demo/demo.tre

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) examples/DATA/*/*.tre

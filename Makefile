# Quick start: `make demo` converts the bundled example, `make test` runs every test.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
CMAKE ?= cmake
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all build demo test test-sanitize fuzz bench tables clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD_DIR)/CMakeCache.txt
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

# Only the program: a compiler and CMake are all the demo needs. It also
# redraws examples/chip.svg, the picture in the README.
demo: $(BUILD_DIR)/CMakeCache.txt
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target velmora
	cd examples && ../$(BUILD_DIR)/velmora demo
	cat examples/DATA/demo/demo.tre
	cd examples && ../$(BUILD_DIR)/velmora --topology steiner chip && ../$(BUILD_DIR)/velmora --draw chip > chip.svg
	@echo "examples/chip.svg: the Steiner trees of examples/DATA/chip, open it in a browser"

test: $(BUILD_DIR)/CMakeCache.txt
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target velmora velmora_tests
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(CMAKE) -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	$(CMAKE) --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, starting from the corpus in fuzz/corpus;
# new inputs go to $(FUZZ_DIR)/corpus, crashes to $(FUZZ_DIR)/crashes.
FUZZ_TARGETS := net_to_tree get_word trans_multi_to_two two_input topology design
fuzz:
	CXX=clang++ $(CMAKE) -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF
	$(CMAKE) --build $(FUZZ_DIR) -j $(JOBS)
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$target $(FUZZ_DIR)/crashes && \
	  echo "fuzzing $$target for $(FUZZ_SECONDS) s" && \
	  $(FUZZ_DIR)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/crashes/ $(FUZZ_DIR)/corpus/$$target fuzz/corpus/$$target \
	    >$(FUZZ_DIR)/$$target.log 2>&1; status=$$?; \
	  grep -E '^(stat::number_of_executed_units|Done)' $(FUZZ_DIR)/$$target.log; \
	  if [ $$status -ne 0 ]; then tail -n 40 $(FUZZ_DIR)/$$target.log; exit 1; fi; \
	done

# Regenerates the Steiner trees' tables of optimal topologies for 4 to 9 pins
# from the exact vector-valued programme (about 20 minutes on two cores) and
# packs them where the build takes them from.
tables: $(BUILD_DIR)/CMakeCache.txt
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target generate_steiner_tables
	$(BUILD_DIR)/generate_steiner_tables 9 $(BUILD_DIR)/steiner_tables.bin
	cd $(BUILD_DIR) && $(CMAKE) -E tar cJf $(CURDIR)/src/routing/steiner_tables.tar.xz \
	  --mtime=2026-12-15 --format=gnutar steiner_tables.bin

bench:
	bench/run.sh
	bench/topology.sh
	bench/two_input.sh
	bench/import.sh

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) build-bench bench/work bench/work-topology bench/work-two-input bench/work-import examples/DATA/*/*.tre

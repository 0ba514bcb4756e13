# Quick start: `make demo` converts the bundled examples, `make test` runs every test.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
CMAKE ?= cmake
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all build demo test test-sanitize fuzz bench tables clean install

all: build

$(BUILD_DIR)/CMakeCache.txt:
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD_DIR)/CMakeCache.txt
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

# Only the program: a compiler and CMake are all the demo needs. It works in a
# copy of the examples under $(BUILD_DIR)/demo, so the repository stays as it
# is; the compiler's output goes to a log, shown only when the build fails.
DEMO_DIR = $(BUILD_DIR)/demo
demo:
	@echo "building velmora (about a minute the first time; log: $(BUILD_DIR)/demo-build.log)"
	@mkdir -p $(BUILD_DIR)
	@{ $(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release && \
	   $(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target velmora; } >$(BUILD_DIR)/demo-build.log 2>&1 || \
	  { tail -n 30 $(BUILD_DIR)/demo-build.log; echo "the build failed: see $(BUILD_DIR)/demo-build.log"; exit 1; }
	@rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR) && cp -R examples/DATA examples/design examples/public-design examples/routed-gcd45 $(DEMO_DIR)/
	@echo "== 1. A small chip's nets as Steiner trees: their figures, and a picture"
	cd $(DEMO_DIR) && ../velmora --topology steiner chip && ../velmora --report chip && \
	  ../velmora --draw chip > chip.svg
	@echo "$(DEMO_DIR)/chip.svg: the Steiner trees of examples/DATA/chip, open it in a browser"
	@echo "== 2. A placed design (ISPD 2018 test 1) imported, with trees for timing and their SPEF"
	cd $(DEMO_DIR) && ../velmora --topology shallow:0.1 --from-def public-design/ispd18_test1.input.def \
	  --lef public-design/ispd18_test1.input.lef --spef t1.spef --rc 3,0.15 t1 && ../velmora --report t1
	@echo "== 3. A routed design's estimate against its extraction"
	cd $(DEMO_DIR) && ../velmora --topology steiner --from-def routed-gcd45/gcd45.def \
	  --lef public-design/Nangate45.lef --spef gcd.spef --wire-layers metal3,metal2 gcd && \
	  ../velmora --compare-spef gcd.spef --sink-load 1.5 routed-gcd45/gcd45.extracted.spef | \
	  grep -E '^(nets_common|c_median|r_median|elmore_median|elmore_rms_log)' && \
	  ../velmora --compare-spef gcd.spef --sink-load 1.5 --draw routed-gcd45/gcd45.extracted.spef >compare.svg
	@echo "$(DEMO_DIR)/t1.spef: the public design's wire parasitics, for a timing analyser"
	@echo "$(DEMO_DIR)/compare.svg: the routed design's estimate against its extraction"
	@echo "== 4. The placed design timed by the analyser with velmora's SPEF and netlist"
	@if command -v sta >/dev/null; then \
	  cd $(DEMO_DIR) && ../velmora --topology steiner --from-def public-design/ispd18_test1.input.def \
	    --lef public-design/ispd18_test1.input.lef --spef t1.spef --rc 3,0.15 --verilog t1.v t1 && \
	  awk -f "$(CURDIR)/bench/lef_to_liberty.awk" public-design/ispd18_test1.input.lef >t1.lib && \
	  printf 'read_liberty t1.lib\nread_verilog t1.v\nlink_design ispd18_test1\nread_spef t1.spef\ncreate_clock -name clk -period 1000 [all_registers -clock_pins]\nreport_checks -digits 2\n' | \
	    sta -no_init -no_splash -exit /dev/stdin; \
	else echo "(the timing analyser sta is not installed: apt-get install opensta to time the design)"; fi

# bin/velmora and the manual pages velmora(1) and velmora(5), under PREFIX.
PREFIX ?= /usr/local
install: build
	$(CMAKE) --install $(BUILD_DIR) --prefix $(PREFIX)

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
FUZZ_TARGETS := net_to_tree get_word trans_multi_to_two two_input topology design shallow spef spef_reader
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
	cd $(BUILD_DIR) && $(CMAKE) -E tar cJf "$(CURDIR)/src/routing/steiner_tables.tar.xz" \
	  --mtime=2026-12-15 --format=gnutar steiner_tables.bin

bench:
	bench/run.sh
	bench/shallow.sh
	bench/spef.sh
	bench/compare_spef.sh
	bench/accuracy.sh
	bench/designs.sh
	bench/model_constants.sh
	bench/density.sh
	bench/topology.sh
	bench/two_input.sh
	bench/import.sh

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) build-bench bench/work bench/work-* examples/DATA/*/*.tre

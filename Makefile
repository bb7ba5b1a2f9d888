# Thin wrapper over CMake, so that a newcomer needs two commands:
#   make demo   builds in Release and runs the main job on a built-in example
#   make test   builds and runs every test
# Both first run `make deps`, which installs the Debian packages the build
# needs (as root), or prints the one apt-get command to run (otherwise).
# Further targets: test-asan, test-clang, bench, bench-worst, bench-threads, bench-peers, install-check, fuzz,
# test-tsan,
# format-check, check-samples, clean; `make` alone lists them.
# Each kind of build has its own directory, so they never disturb each other.

BUILD_DIR ?= build
RELEASE_BUILD_DIR ?= build-release
ASAN_BUILD_DIR ?= build-asan
CLANG_BUILD_DIR ?= build-clang
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GENERATOR_FLAGS ?= -G Ninja
CMAKE_COMMON = $(CMAKE_GENERATOR_FLAGS) -DPOLYARC_WERROR=ON $(CMAKE_EXTRA)
CTEST = ctest --output-on-failure -j $(JOBS)
# The 100k-vertex scale rows (label "large") run only in the plain build.
CTEST_SKIP_LARGE = -LE large

# Debian packages the build and the tests need. Add yours with
# `DEPS_PACKAGES += ...` beside the targets that need them.
DEPS_PACKAGES = cmake make ninja-build gcc g++ binutils pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  clang-14 libclang-rt-14-dev libcli11-dev nlohmann-json3-dev python3-ezdxf librsvg2-bin
# GEOS is the scale tests' reference (tests/scale); the library never links it.
DEPS_PACKAGES += libgeos-dev
# The Python package (python/): pybind11 and Debian's Python, with what its
# tests, bridges and example use.
DEPS_PACKAGES += pybind11-dev python3-pybind11 python3-dev python3-venv python3-pip python3-setuptools python3-wheel \
  python3-numpy python3-pytest python3-hypothesis python3-shapely python3-ezdxf python3-matplotlib

# What `make demo` builds (in the Release directory) and then runs.
DEMO_TARGET ?= polyarc_cli
DEMO_COMMAND ?= $(RELEASE_BUILD_DIR)/tools/polyarc demo -o $(RELEASE_BUILD_DIR)/demo.svg && \
  echo "The demo gallery is $(abspath $(RELEASE_BUILD_DIR))/demo.svg (open it in a web browser)"

# Sanitizer runs: any finding aborts the test (leaks included).
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps configure build test demo test-asan test-clang bench bench-worst bench-threads bench-peers install-check \
  format-check clean

# Recipes read DEPS_PACKAGES when they run, so additions further down count.
deps:
	@missing=""; for p in $(DEPS_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  addarch=""; \
	  case "$$missing" in *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || addarch=1;; esac; \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    if [ -n "$$addarch" ]; then dpkg --add-architecture i386 || exit 1; fi; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	  else \
	    echo "Missing Debian packages. Install them with this one command, then run make again:"; \
	    if [ -n "$$addarch" ]; then \
	      echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y$$missing"; \
	    else \
	      echo "  sudo apt-get install -y$$missing"; \
	    fi; exit 1; \
	  fi; \
	fi

# The plain build alone builds the Python package and runs its pytest suite
# (python/tests): a sanitizer-built extension cannot load into a plain Python.
configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLYARC_BUILD_PYTHON=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	$(CTEST) --test-dir $(BUILD_DIR)

demo: deps
	cmake -S . -B $(RELEASE_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPOLYARC_BUILD_TESTS=OFF
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS) --target $(DEMO_TARGET)
	$(DEMO_COMMAND)

# AddressSanitizer + UndefinedBehaviorSanitizer (with float-cast-overflow,
# which plain "undefined" lacks) over every test; -O1 keeps it quick.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
	  -DPOLYARC_SANITIZE=ON -DPOLYARC_BUILD_BENCHMARKS=OFF -DPOLYARC_BUILD_EXAMPLES=OFF
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	$(SANITIZER_ENV) $(CTEST) --test-dir $(ASAN_BUILD_DIR) $(CTEST_SKIP_LARGE)

# The second compiler: every test built with clang 14 (benchmarks compiled too).
test-clang: deps
	cmake -S . -B $(CLANG_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(CLANG_BUILD_DIR) -j $(JOBS)
	$(CTEST) --test-dir $(CLANG_BUILD_DIR) $(CTEST_SKIP_LARGE)

# Every Google Benchmark program, in Release. Pass options in BENCH_ARGS.
bench: deps
	cmake -S . -B $(RELEASE_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPOLYARC_BUILD_TESTS=OFF \
	  -DPOLYARC_BUILD_BENCHMARKS=ON
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS)
	@found=0; for b in $(RELEASE_BUILD_DIR)/bench/*_bench; do \
	  [ -x "$$b" ] || continue; found=1; echo "== $$b"; "$$b" $(BENCH_ARGS) || exit 1; \
	done; [ $$found = 1 ] || echo "no benchmark programs yet"

# The worst cases: every hostile shape (tests/support/hostile_shapes.h) at
# growing sizes through the C exports, each call in its own process capped in
# time and address space, as one growth table; every answer is checked.
# Options in WORST_ARGS, e.g. WORST_ARGS="--sizes=1000,10000 --cap=30".
bench-worst: deps
	cmake -S . -B $(RELEASE_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPOLYARC_BUILD_TESTS=OFF \
	  -DPOLYARC_BUILD_BENCHMARKS=ON
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS) --target worst_case_bench
	$(RELEASE_BUILD_DIR)/bench/worst_case/worst_case_bench $(WORST_ARGS)

# Thread scaling of single big calls: the 1M-vertex gear offsets (small and
# large distance) and gear-gear union at 1, 2, 4 and 8 threads, median of 3,
# every result checked against the one-thread one. Options in THREADS_ARGS,
# e.g. THREADS_ARGS="--size 100000 --threads 1,2,4,8,16 --runs 5 --only union" (--only keeps the calls
# whose name holds that text).
bench-threads: deps
	cmake -S . -B $(RELEASE_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPOLYARC_BUILD_TESTS=OFF \
	  -DPOLYARC_BUILD_BENCHMARKS=ON
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS) --target thread_scaling_bench
	$(RELEASE_BUILD_DIR)/bench/threads/thread_scaling_bench $(THREADS_ARGS)

# The benchmark against the peers Debian packages (GEOS, Clipper 6, CGAL), in
# Release in its own folder: median times of runs in fresh processes, peak
# memory and result areas, as a table (peers_table.md, peers_results.csv)
# and a log-log plot (peers_time.png) in PEERS_BUILD_DIR. Its packages are
# installed only for this target, so plain `make deps` (and CI) never pulls
# CGAL. Choose with SIZES=1000,10000 BACKENDS=polyarc,geos WORKLOADS=gear,
# RUNS, TIMEOUT and CGAL_MAX_SIZE (see bench/peers/README.md).
PEERS_BUILD_DIR ?= build-bench-peers
PEERS_PACKAGES = libgeos-dev libpolyclipping-dev libcgal-dev python3-matplotlib
# Debian's own interpreter, which sees Debian's matplotlib.
PEERS_PYTHON ?= /usr/bin/python3
bench-peers: DEPS_PACKAGES += $(PEERS_PACKAGES)
bench-peers: deps
	cmake -S . -B $(PEERS_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPOLYARC_BUILD_TESTS=OFF \
	  -DPOLYARC_BUILD_BENCHMARKS=ON -DPOLYARC_BUILD_PEER_BENCH=ON -DPOLYARC_BUILD_TOOLS=OFF -DPOLYARC_BUILD_EXAMPLES=OFF
	cmake --build $(PEERS_BUILD_DIR) -j $(JOBS) --target polyarc_peer_bench
	$(PEERS_BUILD_DIR)/bench/peers/polyarc_peer_bench --out $(PEERS_BUILD_DIR) $(PEERS_ARGS)
	$(PEERS_PYTHON) bench/peers/plot_peers.py $(PEERS_BUILD_DIR)/peers_results.csv $(PEERS_BUILD_DIR)/peers_time.png

# Installs the test build into a temporary prefix and builds and runs C and
# C++ consumers against it (find_package and pkg-config).
install-check: build
	tests/install/check.sh $(BUILD_DIR)

# Fails when a file in these folders differs from what clang-format-14 makes
# of it with the committed .clang-format.
FORMAT_DIRS ?= tools tests fuzz include src bench examples bindings python/src
DEPS_PACKAGES += clang-format-14
format-check: deps
	@find $(FORMAT_DIRS) \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print | sort | \
	  xargs clang-format-14 --dry-run --Werror && echo "format-check: $(FORMAT_DIRS) clean"

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_BUILD_DIR) $(ASAN_BUILD_DIR) $(CLANG_BUILD_DIR) $(PEERS_BUILD_DIR) build-windows build-dotnet

# --- Robustness: fuzzing and ThreadSanitizer (clang 14) ---------------------
# `make fuzz` builds both libFuzzer targets with the engines instrumented and
# runs them at once for FUZZ_SECONDS; `make test-tsan` runs the concurrency
# test under ThreadSanitizer. Each builds in its own directory.
FUZZ_SECONDS ?= 60
FUZZ_BUILD_DIR ?= build-fuzz
TSAN_BUILD_DIR ?= build-tsan
FUZZ_SANITIZE = -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all

.PHONY: fuzz test-tsan

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  "-DCMAKE_C_FLAGS=$(FUZZ_SANITIZE)" "-DCMAKE_CXX_FLAGS=$(FUZZ_SANITIZE)" \
	  -DPOLYARC_BUILD_FUZZ=ON -DPOLYARC_BUILD_TESTS=OFF -DPOLYARC_BUILD_BENCHMARKS=OFF -DPOLYARC_BUILD_TOOLS=OFF \
	  -DPOLYARC_BUILD_EXAMPLES=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target offset_fuzzer combine_fuzzer
	fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
	  -DPOLYARC_BUILD_BENCHMARKS=OFF -DPOLYARC_BUILD_TOOLS=OFF -DPOLYARC_BUILD_EXAMPLES=OFF
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target robustness_concurrency_test
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD_DIR)/tests/robustness_concurrency_test

# --- The command-line tool on real drawings ----------------------------------
# `make check-samples` fetches the DXF files of Debian's librecad-data and
# openscad-testing-data (apt-get download, into SAMPLES_DIR; never committed)
# and reads every one with the Release tool: no crash, skipped entities by kind.
SAMPLES_DIR ?= build-samples

.PHONY: check-samples help

check-samples: deps
	cmake -S . -B $(RELEASE_BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPOLYARC_BUILD_TESTS=OFF
	cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS) --target polyarc_cli
	tools/samples/check_samples.sh $(RELEASE_BUILD_DIR)/tools/polyarc $(SAMPLES_DIR)

# --- Windows DLLs and .NET ----------------------------------------------------
# `make windows` cross-builds polyarc.dll for 32-bit (i686) and 64-bit (x86_64)
# Windows with Debian's mingw-w64 posix compilers; `make test-windows` also
# checks their export tables, imports and version resources and runs the C
# test program under Wine for both, requiring identical output.
# `make test-dotnet` builds the C# binding with Mono and runs its tests
# against the Linux shared library of the test build.
WIN32_BUILD_DIR ?= build-windows/win32
WIN64_BUILD_DIR ?= build-windows/win64
WINE_PREFIX_DIR ?= build-windows/wineprefix
DOTNET_BUILD_DIR ?= build-dotnet
DEPS_PACKAGES += g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 \
  wine wine32:i386 wine64 mono-mcs mono-runtime
WINDOWS_CMAKE = $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DPOLYARC_BUILD_TESTS=OFF -DPOLYARC_BUILD_BENCHMARKS=OFF \
  -DPOLYARC_BUILD_TOOLS=OFF -DPOLYARC_BUILD_EXAMPLES=OFF -DPOLYARC_INSTALL=OFF
POLYARC_VERSION = $(shell sed -n 's/^\#define POLYARC_VERSION_[A-Z]* *\([0-9]*\).*/\1/p' include/polyarc/polyarc.h | paste -sd.)

.PHONY: windows test-windows test-dotnet

windows: deps
	cmake -S . -B $(WIN32_BUILD_DIR) $(WINDOWS_CMAKE) --toolchain cmake/mingw-i686.cmake
	cmake --build $(WIN32_BUILD_DIR) -j $(JOBS)
	cmake -S . -B $(WIN64_BUILD_DIR) $(WINDOWS_CMAKE) --toolchain cmake/mingw-x86_64.cmake
	cmake --build $(WIN64_BUILD_DIR) -j $(JOBS)
	@echo "The DLLs are $(WIN32_BUILD_DIR)/polyarc.dll (32-bit) and $(WIN64_BUILD_DIR)/polyarc.dll (64-bit)"

test-windows: windows
	tests/windows/check_dll.sh $(WIN32_BUILD_DIR)/polyarc.dll i686-w64-mingw32-objdump pei-i386 $(POLYARC_VERSION)
	tests/windows/check_dll.sh $(WIN64_BUILD_DIR)/polyarc.dll x86_64-w64-mingw32-objdump pei-x86-64 $(POLYARC_VERSION)
	tests/windows/run_wine.sh $(WIN32_BUILD_DIR) $(WIN64_BUILD_DIR) $(WINE_PREFIX_DIR)

test-dotnet: build
	bindings/dotnet/run_tests.sh $(BUILD_DIR) $(DOTNET_BUILD_DIR)

# `make` without a target lists the targets instead of building anything.
.DEFAULT_GOAL := help
help:
	@echo "make demo           build in Release and draw the demo gallery (build-release/demo.svg)"
	@echo "make test           build and run every test"
	@echo "make deps           install the Debian packages the build needs"
	@echo "make test-asan      every test under AddressSanitizer and UndefinedBehaviorSanitizer"
	@echo "make test-clang     every test built with clang 14"
	@echo "make test-tsan      the concurrency test under ThreadSanitizer"
	@echo "make fuzz           both fuzz targets for FUZZ_SECONDS (default 60)"
	@echo "make bench          every benchmark, in Release"
	@echo "make bench-worst    the hostile shapes at growing sizes, capped: one growth table"
	@echo "make bench-threads  one big offset and union at 1 to 8 threads: the scaling table"
	@echo "make bench-peers    polyarc against GEOS, Clipper and CGAL: table and plot (build-bench-peers/)"
	@echo "make install-check  install into a temporary prefix and build consumers against it"
	@echo "make format-check   check the formatting with clang-format-14 (dry run)"
	@echo "make check-samples  read Debian's sample DXF drawings with the polyarc tool"
	@echo "make windows        cross-build polyarc.dll, 32- and 64-bit (build-windows/)"
	@echo "make test-windows   check both DLLs' exports and imports, run the C test under Wine"
	@echo "make test-dotnet    build the C# binding with Mono and run its tests"
	@echo "make clean          remove the build directories"

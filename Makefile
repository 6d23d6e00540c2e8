# make run: install what is missing, build the program alone, start it (under Xvfb when there is no display).
# make test: install what is missing, build, run every test. make bench: the benchmarks.
# make test-sanitize: the C++ suite under AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder.
# make test-stress: every test of that build under load, many tests at once and each repeated, for the
# faults that show by chance (CI does not run it).
# make fuzz: each fuzz target for a short bounded time.
# make install: the program, its desktop entry, icons and AppStream metainfo under PREFIX (default /usr/local;
# DESTDIR stages the tree elsewhere). make package: the same tree as a Debian package in BUILD_DIR.
# make format: format the C++ sources and the page; make format-check: list the files that differ and lint the
# page (ESLint); make lint: clang-tidy over the whole tree, or over some files and folders
# (make lint LINT="src/remote framework/bridge.h"); make lint-changed, for CI: over the C++ files changed
# since the commit recorded in .ci/lint-base.
#
# One build folder and one configuration serve every command: make run, make install and make package build
# the program that make test has tested. It is optimised without debug information (objects a twentieth of
# the size, far less to write, archive and link), as a unity build (the heavy headers parsed once per batch
# of sources; see CMakeLists.txt), with Debian's hardening flags (set there too). DEBUG=1 builds the same
# configuration with debug information, for a debugger, in a folder of its own (build-debug/). Compiler
# warnings stop the build only with WERROR=ON, as CI runs it. lld links.
DEBUG ?=
BUILD_DIR ?= $(if $(DEBUG),build-debug,build)
WERROR ?= OFF
JOBS ?= $(shell nproc)
LINK_FLAGS = -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 $(if $(DEBUG),-g )-DNDEBUG" \
               -DLUMENHAVEN_WERROR=$(WERROR) $(LINK_FLAGS)
# A new build folder gets Ninja; one configured before keeps the generator it was made with.
generator = $$([ -f $(1)/CMakeCache.txt ] || echo -G Ninja)
# The web engine refuses to start as root with its sandbox on.
ROOT_ENV = $$([ "$$(id -u)" = 0 ] && echo QTWEBENGINE_DISABLE_SANDBOX=1)

.PHONY: deps configure build build-program run test test-cpp test-ui test-sanitize test-stress \
        sanitize-configure sanitize-build fuzz bench format format-check lint lint-changed clean install package

deps:
	@scripts/install-deps

configure:
	@cmake -S . -B $(BUILD_DIR) $(call generator,$(BUILD_DIR)) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program and what it needs (the page, the core), without the tests and benchmarks.
build-program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target lumenhaven

run: deps build-program
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then env $(ROOT_ENV) $(BUILD_DIR)/lumenhaven; \
	else env $(ROOT_ENV) xvfb-run -a $(BUILD_DIR)/lumenhaven; fi

PREFIX ?= /usr/local

install: deps build-program
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Its dependencies come from dpkg-shlibdeps over the program (installed under /usr in the package).
package: deps build-program
	@cd $(BUILD_DIR) && cpack -G DEB

test: deps build
	@$(MAKE) --no-print-directory test-cpp test-ui

# Every test runs with the check that ends a process whose io thread makes a blocking call.
test-cpp:
	@env LUMENHAVEN_CHECK_BLOCKING=1 ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure --no-tests=error

test-ui:
	@cd ui && npm test --silent

# A full build beside the normal one (unity batches, as the normal build), niced and with fewer jobs so that it
# does not starve other work. Every UndefinedBehaviorSanitizer finding fails the run; the tests run in a
# private network (only loopback up).
SANITIZE_DIR ?= build-sanitize
SANITIZE_JOBS ?= 4
SANITIZE_CXX_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
# Qt WebEngine frees some of its own objects with a sized delete of another type (in its own code, which is
# not instrumented), so the real-program tests would stop there: that one check is off. Its own allocations
# kept until exit are not reported as leaks (tests/sanitize/leaks.supp).
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/leaks.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize-configure:
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENHAVEN_WERROR=OFF \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS="$(SANITIZE_CXX_FLAGS)" \
		$(LINK_FLAGS) >/dev/null

sanitize-build: deps sanitize-configure
	@nice -n 10 cmake --build $(SANITIZE_DIR) -j $(SANITIZE_JOBS)

# The sanitizers' run of every test, in a private network.
SANITIZE_RUN = tests/e2e/in-private-network.sh env $(SANITIZE_ENV) $(ROOT_ENV) LUMENHAVEN_CHECK_BLOCKING=1 \
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure --no-tests=error

test-sanitize: sanitize-build
	@$(SANITIZE_RUN) -j $(SANITIZE_JOBS)

# Every CTest entry of that build, STRESS_JOBS at once, each run up to STRESS_ROUNDS times until it fails
# (CTest's -j and --repeat), but those labelled STRESS_LEAVE_OUT (empty: none left out). The entries that
# cannot run beside others keep their lock: the remote server's (its fixed ports) one at a time beside the
# rest; the runs of the whole program (tests/e2e's add_program_test, install.first_start) and the framework's
# (a web engine each) each alone. Then the page's browser tests: UI_STRESS_RUNS runs of the whole suite at
# once, each on two cores of its own, UI_STRESS_ROUNDS times (scripts/stress-ui).
STRESS_JOBS ?= 16
STRESS_ROUNDS ?= 8
STRESS_LEAVE_OUT ?=
UI_STRESS_RUNS ?= 4
UI_STRESS_ROUNDS ?= 2

test-stress: sanitize-build
	@$(SANITIZE_RUN) $(if $(STRESS_LEAVE_OUT),-LE '$(STRESS_LEAVE_OUT)') \
		-j $(STRESS_JOBS) --repeat until-fail:$(STRESS_ROUNDS)
	@env UI_STRESS_RUNS=$(UI_STRESS_RUNS) UI_STRESS_ROUNDS=$(UI_STRESS_ROUNDS) scripts/stress-ui

# Every fuzz target for FUZZ_SECONDS each (clang's libFuzzer; the targets that need std::expected are built
# by g++ against the sanitizer build's core library).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20

fuzz: deps sanitize-configure
	@nice -n 10 cmake --build $(SANITIZE_DIR) -j $(SANITIZE_JOBS) --target lumenhaven_core
	@cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++-14 \
		-DLUMENHAVEN_FUZZ_CORE=$(abspath $(SANITIZE_DIR))/src/liblumenhaven_core.a >/dev/null
	@nice -n 10 cmake --build $(FUZZ_DIR) -j $(SANITIZE_JOBS)
	@fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

bench: deps build
	@$(BUILD_DIR)/bench/lumenhaven_bench
	@$(BUILD_DIR)/bench/remote_load/remote_load --full
	@env QT_QPA_PLATFORM=offscreen $(ROOT_ENV) $(BUILD_DIR)/bench/bridge/lumenhaven_bridge_bench
	@tests/e2e/in-private-network.sh $(BUILD_DIR)/bench/bridge/lumenhaven_program_bench || [ $$? = 77 ]
	@tests/e2e/in-private-network.sh sh tests/keychain/with-keyring.sh \
		$(BUILD_DIR)/bench/bridge/lumenhaven_whole_bench || [ $$? = 77 ]
	@node -e 'const fs = require("fs"), z = require("zlib"); for (const f of fs.readdirSync("dist/assets").filter((f) => /\.(js|css)$$/.test(f))) { const b = fs.readFileSync("dist/assets/" + f); console.log(`page bundle $${f}: $${b.length} B raw, $${z.brotliCompressSync(b).length} B Brotli`); }'
	@cd ui && npm run bench --silent

format:
	@scripts/format
	@cd ui && npm run --silent format

format-check: deps
	@scripts/format --check
	@cd ui && npm run --silent format-check

# make's own default for LINT is a program named lint: without LINT on the command line, the whole tree.
ifeq ($(origin LINT),default)
LINT =
endif

lint: deps
	@scripts/lint $(LINT)

lint-changed: deps
	@scripts/lint --changed $$(sed "/^#/d" .ci/lint-base)

clean:
	@rm -rf build build-debug build-lint $(SANITIZE_DIR) $(FUZZ_DIR) dist

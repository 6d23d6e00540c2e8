# make run: install what is missing, build the program alone, start it (under Xvfb when there is no display).
# make test: install what is missing, build, run every test. make bench: the benchmarks.
# make format: format the C++ sources and the page; make format-check: list the files that differ and lint the
# page (ESLint); make lint: clang-tidy.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENHAVEN_WERROR=ON
# The web engine refuses to start as root with its sandbox on.
ROOT_ENV = $$([ "$$(id -u)" = 0 ] && echo QTWEBENGINE_DISABLE_SANDBOX=1)

.PHONY: deps configure build build-program run test test-cpp test-ui bench format format-check lint clean

deps:
	@scripts/install-deps

configure:
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program and what it needs (the page, the core), without the tests and benchmarks.
build-program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target lumenhaven

run: deps build-program
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then env $(ROOT_ENV) $(BUILD_DIR)/lumenhaven; \
	else env $(ROOT_ENV) xvfb-run -a $(BUILD_DIR)/lumenhaven; fi

test: deps build
	@$(MAKE) --no-print-directory test-cpp test-ui

test-cpp:
	@ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure --no-tests=error

test-ui:
	@cd ui && npm test --silent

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

lint: deps
	@scripts/lint

clean:
	@rm -rf $(BUILD_DIR) build-lint dist

# make run: install what is missing, build, start the program (under Xvfb when there is no display).
# make test: install what is missing, build, run every test. make bench: the benchmarks.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENHAVEN_WERROR=ON

.PHONY: deps configure build run test test-cpp test-ui bench clean

deps:
	@scripts/install-deps

configure:
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD_DIR)/lumenhaven; \
	else xvfb-run -a $(BUILD_DIR)/lumenhaven; fi

test: deps build
	@$(MAKE) --no-print-directory test-cpp test-ui

test-cpp:
	@ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure --no-tests=error

test-ui:
	@cd ui && npm test --silent

bench: deps build
	@$(BUILD_DIR)/bench/lumenhaven_bench
	@env QT_QPA_PLATFORM=offscreen $$([ "$$(id -u)" = 0 ] && echo QTWEBENGINE_DISABLE_SANDBOX=1) \
		$(BUILD_DIR)/bench/bridge/lumenhaven_bridge_bench
	@$(BUILD_DIR)/bench/bridge/lumenhaven_program_bench

clean:
	@rm -rf $(BUILD_DIR) dist

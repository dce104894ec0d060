# splitshot: `make play` builds and runs the game in a window; `make test` builds and runs every
# test. Both install the Debian packages they need when they can.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
WEB_BUILD  ?= build-web
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=

BUILD_PKGS := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev zlib1g-dev
TEST_PKGS  := xvfb xdotool imagemagick
WEB_PKGS   := emscripten node-acorn

.PHONY: play test test-sanitize build deps test-deps bench format clean web web-deps test-web

play: deps build
	./$(BUILD)/splitshot $(ARGS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: deps test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps test-deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSPLITSHOT_SANITIZE=ON -DSPLITSHOT_BENCHMARKS=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The game as a web page: $(WEB_BUILD)/site, for any static file server. The data files are made
# by native tools, so a native build makes them first.
web: deps web-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target splitshot_data
	emcmake cmake -S web -B $(WEB_BUILD) -DSPLITSHOT_DATA_DIR=$(abspath $(BUILD))/data
	cmake --build $(WEB_BUILD) -j $(JOBS)

# The page in headless Chromium; skipped, with a message, where emscripten or Chromium cannot be
# installed.
test-web: build
	web/test/run_tests.sh $(BUILD) $(WEB_BUILD)

bench: build
	for b in $(BUILD)/*/*_bench; do $$b; done

deps:
	@./.ci/install-packages $(BUILD_PKGS)

test-deps:
	@./.ci/install-packages $(TEST_PKGS)

web-deps:
	@./.ci/install-packages $(WEB_PKGS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WEB_BUILD)

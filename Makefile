# splitshot: `make play` builds and runs the game in a window; `make test` builds and runs every
# test. Both install the Debian packages they need when they can.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=

BUILD_PKGS := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev zlib1g-dev
TEST_PKGS  := xvfb xdotool imagemagick

.PHONY: play test test-sanitize build deps test-deps bench format clean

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

bench: build
	for b in $(BUILD)/*/*_bench; do $$b; done

deps:
	@./.ci/install-packages $(BUILD_PKGS)

test-deps:
	@./.ci/install-packages $(TEST_PKGS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

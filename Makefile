# splitshot: `make play` builds and runs the game in a window; `make test` builds and runs every
# test. Both install the Debian packages they need when they can.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
WEB_BUILD  ?= build-web
FUZZ_BUILD ?= build-fuzz
LINT_BUILD ?= build-lint
DEB_BUILD  ?= build-deb
CLANG_BUILD ?= build-clang
ARM64_BUILD ?= build-arm64
WINDOWS_BUILD ?= build-windows
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=

BUILD_PKGS := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev zlib1g-dev
# The tests also build the libretro core and run it in RetroArch.
TEST_PKGS  := xvfb xdotool x11-utils imagemagick dpkg-dev retroarch-dev retroarch dbus
WEB_PKGS   := emscripten node-acorn node-terser
FUZZ_PKGS  := clang libclang-rt-14-dev
LINT_PKGS  := clang-tidy-14 cppcheck
DEB_PKGS   := dpkg-dev
DEB_CHECK_PKGS := lintian desktop-file-utils appstream man-db
# Compiler warnings fail the Makefile's builds; a plain CMake build (a packager's) only shows them.
WERROR     := -DSPLITSHOT_WERROR=ON
# libretro.h for the core; RetroArch, D-Bus and ImageMagick for its test in RetroArch itself.
LIBRETRO_PKGS := retroarch-dev retroarch dbus imagemagick

.PHONY: play test test-sanitize build configure deps test-deps bench bench-window format clean web web-deps test-web fuzz-smoke lint libretro

# Only the game and its data (the target splitshot), not the tests and benchmarks.
play: configure
	cmake --build $(BUILD) -j $(JOBS) --target splitshot
	./$(BUILD)/splitshot $(ARGS)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: deps test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps test-deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSPLITSHOT_SANITIZE=ON -DSPLITSHOT_BENCHMARKS=OFF $(WERROR)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The game as a web page: $(WEB_BUILD)/site, for any static file server. The data files are made
# by native tools, so a native build makes them first.
web: deps web-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)
	cmake --build $(BUILD) -j $(JOBS) --target splitshot_data splitshot_desktop_files
	emcmake cmake -S host/web -B $(WEB_BUILD) -DSPLITSHOT_DATA_DIR=$(abspath $(BUILD))/data \
	  -DSPLITSHOT_PACKAGING_DIR=$(abspath $(BUILD))/packaging $(WERROR)
	cmake --build $(WEB_BUILD) -j $(JOBS)

# The page in headless Chromium; skipped, with a message, where emscripten or Chromium cannot be
# installed.
test-web: build
	host/web/test/run_tests.sh $(BUILD) $(WEB_BUILD)

# Every fuzz target for 20 s, all at once (libFuzzer from Debian's clang; fuzz/run.sh SECONDS
# runs them for longer).
fuzz-smoke: deps
	@./.ci/install-packages $(FUZZ_PKGS)
	FUZZ_BUILD=$(FUZZ_BUILD) ./fuzz/run.sh 20

# clang-tidy (.clang-tidy says which checks and why) and cppcheck over the layers' sources and
# tests; any finding fails. Only the compile commands are needed, so the build is configured, not
# built. The path-sensitive analyzer runs on the program's sources, not on the tests, which run
# under the sanitizers instead: it spends most of its time in the test macros' branches.
# host/web/ is built by emscripten alone, so only cppcheck reads it.
LINT_FILES := ^$(CURDIR)/(platform|modules|game|png|host|host/files|host/replay|host/sdl|host/libretro)/[^/]*
# run-clang-tidy prints every command line and clang's count of the warnings it kept quiet.
LINT_TERSE := awk '!/^clang-tidy-14 / && !/[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$$/'
CPPCHECK   := cppcheck --std=c++20 --language=c++ --platform=unix64 -I. \
  --library=googletest --library=posix --library=sdl --library=zlib --library=emscripten \
  -DSPLITSHOT_DATA_DIR='"data"' -DSPLITSHOT_SOURCE_DIR='"."' \
  --enable=warning,performance,portability --inline-suppr \
  --suppressions-list=.cppcheck-suppressions --error-exitcode=1 --quiet \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]'

lint: SHELL := /bin/bash
lint: .SHELLFLAGS := -o pipefail -ec
lint: deps
	@./.ci/install-packages $(LINT_PKGS)
	@# Without link-time optimisation: clang-tidy reads GCC's commands and knows not its LTO flags.
	cmake -S . -B $(LINT_BUILD) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	  -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF $(WERROR) > /dev/null
	run-clang-tidy-14 -p $(LINT_BUILD) -j $(JOBS) -quiet \
	  '$(LINT_FILES)(?<!_test)(?<!_bench)\.cpp$$' 2>&1 | $(LINT_TERSE)
	run-clang-tidy-14 -p $(LINT_BUILD) -j $(JOBS) -quiet -checks=-clang-analyzer-* \
	  '$(LINT_FILES)_(test|bench)\.cpp$$' 2>&1 | $(LINT_TERSE)
	$(CPPCHECK) -j $(JOBS) platform modules game png host

# The libretro core, $(BUILD)/splitshot_libretro.so, for RetroArch and other frontends: run it
# with `retroarch -L $(BUILD)/splitshot_libretro.so`.
libretro: deps
	@./.ci/install-packages $(LIBRETRO_PKGS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)
	cmake --build $(BUILD) -j $(JOBS) --target splitshot_libretro retro_picture

# The Debian package $(DEB_BUILD)/splitshot_VERSION_ARCH.deb: a Release build with Debian's
# compiler and linker flags (hardening), packed by CPack (packaging/CMakeLists.txt).
.PHONY: deb test-deb test-clang
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2" dpkg-buildflags --get
deb: deps
	@./.ci/install-packages $(DEB_PKGS)
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DSPLITSHOT_BENCHMARKS=OFF $(WERROR) \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack

# The package's build tested, then the package checked: lintian, the desktop entry, the
# metainfo and the manual page.
test-deb: deb test-deps
	@./.ci/install-packages $(DEB_CHECK_PKGS)
	cd $(DEB_BUILD) && ctest --output-on-failure -j $(JOBS)
	packaging/check_package.sh $(DEB_BUILD)/splitshot_*.deb

# The Release build with clang, and its tests.
test-clang: deps test-deps
	@./.ci/install-packages clang
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
	  -DSPLITSHOT_BENCHMARKS=OFF $(WERROR)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)

# 64-bit ARM Linux (Debian's arm64), cross-compiled: the program with its window module, the
# core, and what test-arm64 runs under qemu-aarch64. The data files are the native build's. A
# Release build with Debian's flags, as `make deb` builds: `make deb-arm64` packs it.
ARM64_PKGS := g++-aarch64-linux-gnu qemu-user retroarch-dev libc6:arm64 libstdc++6:arm64 \
  libsdl2-dev:arm64 zlib1g-dev:arm64 $(DEB_PKGS)
CROSS_FLAGS = -DSPLITSHOT_TESTS=OFF -DSPLITSHOT_BENCHMARKS=OFF \
  -DSPLITSHOT_NATIVE_DATA_DIR=$(abspath $(BUILD))/data $(WERROR)
.PHONY: arm64 test-arm64 deb-arm64 windows test-windows windows-zip native-data
native-data: configure
	cmake --build $(BUILD) -j $(JOBS) --target splitshot_data
arm64: native-data
	@./.ci/install-packages $(ARM64_PKGS)
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(CROSS_FLAGS) \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(ARM64_BUILD) -j $(JOBS)

# The Debian package for arm64, $(ARM64_BUILD)/splitshot_VERSION_arm64.deb.
deb-arm64: arm64
	cd $(ARM64_BUILD) && cpack

# The arm64 program, core and arithmetic under qemu-aarch64 against the native build's.
# Then the command-line and nothing-lost tests that apply, against the arm64 program; then the
# arm64 package, checked as the amd64 one is.
test-arm64: build deb-arm64
	@./.ci/install-packages $(DEB_CHECK_PKGS)
	tests/cross/check_target.sh $(BUILD) $(ARM64_BUILD) arm64
	tests/cross/e2e_target.sh $(BUILD) $(ARM64_BUILD) arm64
	packaging/check_package.sh $(ARM64_BUILD)/splitshot_*_arm64.deb

# 64-bit Windows, cross-compiled with MinGW-w64: splitshot.exe (headless: no SDL2 for Windows
# here), splitshot_libretro.dll and what test-windows runs under Wine.
WINDOWS_PKGS := g++-mingw-w64-x86-64-posix libz-mingw-w64-dev retroarch-dev wine64
windows: native-data
	@./.ci/install-packages $(WINDOWS_PKGS)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DLIBRETRO_INCLUDE_DIR=/usr/include/libretro-common $(CROSS_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Windows program, core and arithmetic under Wine against the native build's.
# Then the command-line and nothing-lost tests that apply, against splitshot.exe.
test-windows: build windows
	tests/cross/check_target.sh $(BUILD) $(WINDOWS_BUILD) windows
	tests/cross/e2e_target.sh $(BUILD) $(WINDOWS_BUILD) windows

# The zip for Windows players: the core and its info file, the headless program and its data,
# a README for them (packaging/windows/README.txt) and the licences.
WINDOWS_ZIP_PKGS := zip
windows-zip: windows
	@./.ci/install-packages $(WINDOWS_ZIP_PKGS)
	packaging/windows/make_zip.sh $(WINDOWS_BUILD)

bench: build
	for b in $$(find $(BUILD) -name "*_bench" -type f -perm -u+x); do $$b; done
	[ ! -f $(BUILD)/splitshot_libretro.so ] || tests/libretro/retroarch_runahead_bench.sh $(BUILD)/splitshot_libretro.so

# The window's start-up and frame pacing on a virtual display: 5 runs of 30 s (about 3 minutes).
bench-window: build test-deps
	tests/window/window_bench.sh $(BUILD)/splitshot
	tests/window/lag_bench.sh $(BUILD)/splitshot $(BUILD)/host/sdl/libsplitshot_virtual_pad.so

deps:
	@./.ci/install-packages $(BUILD_PKGS)

test-deps:
	@./.ci/install-packages $(TEST_PKGS)

web-deps:
	@./.ci/install-packages $(WEB_PKGS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WEB_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(CLANG_BUILD)

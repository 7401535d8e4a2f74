# The two commands of the README: `make run` and `make test`. Both install what the machine
# lacks first (scripts/bootstrap), then configure and build with the CMake presets.
BUILD := build/default
DEMO_DATA := $(CURDIR)/out/demo-data

.PHONY: all bootstrap configure build test run bench package check-sanitizers fuzz format check-format tidy clean

# A build tree made for another place (a copied or moved checkout) is configured afresh: CMake
# refuses a cache that names another source directory.
define forget_moved_build
	@if [ -f $(1)/CMakeCache.txt ] && \
	    ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$(CURDIR)" $(1)/CMakeCache.txt; then \
	  echo "make: $(1) was configured for another checkout; configuring it afresh"; \
	  rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; \
	fi
endef

all: build

bootstrap:
	@./scripts/bootstrap

# KAVRO_WERROR=ON (as .ci/run sets it) makes warnings errors.
configure: bootstrap
	$(call forget_moved_build,$(BUILD))
	@cmake --preset default $(if $(KAVRO_WERROR),-DKAVRO_WERROR=$(KAVRO_WERROR)) >/dev/null

build: configure
	@cmake --build --preset default -j$$(nproc)

test: build
	@ctest --preset default -j2

# Runs against a demo store of its own under out/, never the user's real store.
run: build
	@./scripts/run-demo "$(BUILD)" "$(DEMO_DATA)"

bench: bootstrap
	$(call forget_moved_build,build/bench)
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j$$(nproc)
	@./scripts/run-benchmarks build/bench

# A Debian package (kavro_VERSION_ARCH.deb in build/package) of a release build: the programs,
# the recognition module, desktop entries, icons, service menu, Nautilus script, man pages and
# AppStream metainfo, with its runtime dependencies.
package: bootstrap
	@./scripts/bootstrap --package
	$(call forget_moved_build,build/package)
	@cmake --preset package >/dev/null
	@cmake --build --preset package -j$$(nproc)
	@cd build/package && cpack -G DEB

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (gcc): any
# finding fails its test. The sanitizer options and the leak suppressions (system libraries
# only) are in the `sanitize` test preset.
check-sanitizers:
	@./scripts/bootstrap --sanitizers
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j$$(nproc)
	@ctest --preset sanitize -j2

# Every libFuzzer target for FUZZ_RUNS inputs, starting from its seed corpus in tests/data/fuzz.
FUZZ_RUNS ?= 1000000
fuzz:
	@./scripts/bootstrap --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j$$(nproc)
	@./scripts/run-fuzzers build/fuzz $(FUZZ_RUNS)

# One format for every tracked source (.clang-format): `format` rewrites them, `check-format`
# fails on any that differ (CI runs it before the tests).
format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

check-format: bootstrap
	@./scripts/check-format

# clang-tidy with the repository's .clang-tidy over every source of the product; any finding
# fails.
tidy: configure
	@git ls-files 'platform/*.cpp' 'shared/*.cpp' 'widget-extension/*.cpp' 'share-extension/*.cpp' \
	    'hosts/*.cpp' 'tools/*.cpp' | xargs -P$$(nproc) -n 4 clang-tidy -p $(BUILD) --quiet

clean:
	@rm -rf build out

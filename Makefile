# The two commands of the README: `make run` and `make test`. Both install what the machine
# lacks first (scripts/bootstrap), then configure and build with the CMake presets.
BUILD := build/default
DEMO_DATA := $(CURDIR)/out/demo-data

.PHONY: all bootstrap configure build test run bench clean

all: build

bootstrap:
	@./scripts/bootstrap

configure: bootstrap
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j$$(nproc)

test: build
	@ctest --preset default -j2

# Runs against a demo store of its own under out/, never the user's real store.
run: build
	@./scripts/run-demo "$(BUILD)" "$(DEMO_DATA)"

bench: bootstrap
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j$$(nproc)
	@./scripts/run-benchmarks build/bench

clean:
	@rm -rf build out

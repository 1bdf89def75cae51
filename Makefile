# A thin front over CMake: `make run`, `make test`, `make bench`.
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-asan bench clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	cd examples && ../build/app/tudod

test: build
	ctest --preset default
	$(MAKE) test-asan

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: build
	./build/bench/tudod_bench

clean:
	rm -rf build build-asan

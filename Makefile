# A thin front over CMake: `make run`, `make test`, `make bench`.
JOBS ?= $(shell nproc)
# How long `make fuzz` fuzzes after replaying the seed corpus.
FUZZ_SECONDS ?= 60
# How long `make monkey` plays learner, and with which seed (a new one when
# empty; every run prints the one it used).
MONKEY_SECONDS ?= 60
MONKEY_SEED ?=

.PHONY: all deps deps-build deps-run build build-tests run test check test-asan test-tsan autopkgtest \
	test-debian12 test-debian13 test-other-release fuzz monkey bench format format-check clean

all: build

# What a target needs is installed first, where some of it is missing;
# scripts/install-deps.sh reads it from debian/ (Build-Depends, of the
# nocheck profile for building alone; the package's Depends for running).
deps-build:
	@./scripts/install-deps.sh build
deps-run:
	@./scripts/install-deps.sh run
deps:
	@./scripts/install-deps.sh test

# The program alone, without the tests, so that the nocheck profile's
# Build-Depends are enough; a build folder that `make test` set up keeps
# building its tests.
build: deps-build
	cmake --preset default $(if $(wildcard build/CMakeCache.txt),,-DTUDOD_BUILD_TESTS=OFF)
	cmake --build --preset default -j $(JOBS)

build-tests: deps
	cmake --preset default -DTUDOD_BUILD_TESTS=ON
	cmake --build --preset default -j $(JOBS)

run: deps-run build
	cd examples && ../build/app/tudod

# Tests are chosen by their labels (tests/*/CMakeLists.txt): unit,
# widgets (Qt's offscreen platform), desktop (a display server and the
# desktop's tools), package (what is installed and packaged), slow,
# threads, another-user (as root, run as the unprivileged learner).
# `make check` runs those that need no more than the build, as the
# package's build does (debian/rules). ctest runs through scripts/ctest.sh,
# which prints after ctest's summary why each skipped test skipped.
check: build-tests
	./scripts/ctest.sh build --preset default -LE 'desktop|package'

# The plain suite runs last, so that its summary closes the output.
test: format-check build-tests
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) fuzz
	$(MAKE) monkey
	$(MAKE) autopkgtest
	./scripts/ctest.sh build --preset default

# Qt 6.8's X11 platform asks the desktop's portal for its version over
# D-Bus as it starts, and leaves that unanswered query behind at exit, which
# LeakSanitizer reports as Qt's leak; the sanitizer runs (the asan and
# tsan test presets in CMakePresets.json, and the monkey) tell Qt not to ask
# (HACKING.md, "Platform quirks").
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	./scripts/ctest.sh build-asan --preset asan

# The tests labelled "threads" under ThreadSanitizer: the program reads off
# the window's thread (the folder's listing, and the question file at every
# pose and reveal), and these run those reads, the file list's and the
# start-up's, whose window lists the folder and poses a question. The
# preset builds only those, and halts at the first report: a report in a
# child that runs the program then fails its test instead of going unread
# in its stderr file.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	./scripts/ctest.sh build-tsan --preset tsan

# debian/tests, the package's autopkgtests, against the package built from
# this tree, in a root that goes afterwards, as they install it
# (scripts/autopkgtest.sh): in the other release's root, that root itself;
# here, a fresh root of this release.
autopkgtest:
	./scripts/autopkgtest.sh

# `make test` of this checkout's HEAD in a fresh root of that Debian release,
# made with mmdebstrap (scripts/test-release.sh tells the rest). On the
# release itself there is nothing more to do than `make test`.
test-debian12 test-debian13:
	./scripts/test-release.sh $(@:test-debian%=%)

# The release that this machine does not run: 13 on Debian 12, 12 on 13.
OTHER_RELEASE = $(if $(filter 13,$(shell . /etc/os-release && echo $$VERSION_ID)),12,13)
test-other-release:
	$(MAKE) test-debian$(OTHER_RELEASE)

# New inputs go to build-fuzz/corpus; the seeds in fuzz/corpus stay as they are.
fuzz: deps
	cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)
	./build-fuzz/fuzz_lines fuzz/corpus/*
	mkdir -p build-fuzz/corpus
	@echo "fuzzing for $(FUZZ_SECONDS) s; progress in build-fuzz/fuzz.log"
	@./build-fuzz/fuzz_lines -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=build-fuzz/ \
		build-fuzz/corpus fuzz/corpus 2> build-fuzz/fuzz.log \
		|| { tail -n 60 build-fuzz/fuzz.log; exit 1; }
	@tail -n 1 build-fuzz/fuzz.log

# Random learner's input to the sanitizer build's real window under Xvfb;
# the run's input and the program's output are kept in build-asan/monkey.
monkey: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS) --target tudod ping_window
	./tests/monkey/monkey.sh build-asan/app/tudod build-asan/tests/monkey/ping_window examples \
		$(MONKEY_SECONDS) build-asan/monkey $(MONKEY_SEED)

# The committed .clang-format is the code's style: `make format` applies it,
# and `make test` fails on a source it would change. One version decides, on
# both releases: clang-format 19, which each of them packages (Debian 12 beside
# its default 14), so the two never argue over a form.
CLANG_FORMAT = clang-format-19
SOURCES = git ls-files '*.cpp' '*.h'
format: deps
	$(SOURCES) | xargs $(CLANG_FORMAT) -i

format-check: deps
	$(SOURCES) | xargs $(CLANG_FORMAT) --dry-run --Werror

bench: build
	./build/bench/tudod_bench

clean:
	rm -rf build build-asan build-tsan build-fuzz

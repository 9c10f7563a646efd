# Top-level driver: CMake does the building, this file names the tasks.
#   make test   builds everything and runs the whole suite: first with g++,
#               then again with clang++ under AddressSanitizer and
#               UndefinedBehaviorSanitizer, then each fuzz target briefly.
#               Each suite runs beside a throwaway PostgreSQL server: the
#               record manager's tests run on both storage engines, and
#               with g++ the programs' end-to-end runs run a second time
#               with the firm on the server.
#   make demo   builds the programs (not the tests), writes a demo firm
#               under demo/ and runs pnsales.
#   make demo-desk   the same demo firm, served by the report desk on
#               127.0.0.1:8480 with a user demo whose password it prints.
#   make install   installs the programs, helper, man pages and example
#               definition files under PREFIX (default /usr/local), below
#               DESTDIR when set.
#   make package   builds the Debian package in the build directory.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
FUZZ_SECONDS    ?= 30
FUZZ_CI_SECONDS ?= 20
PREFIX     ?= /usr/local
DESTDIR    ?=
# Warnings are errors in CI.  Every configure states the setting, so a CI
# run never leaves it behind in a build folder a developer uses next.
ifeq ($(CI),true)
WERROR := -DZT_WERROR=ON
else
WERROR := -DZT_WERROR=OFF
endif

SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

.PHONY: all setup build test test-plain test-asan fuzz fuzz-build fuzz-ci demo demo-desk bench install package clean

all: build

# Installs the Debian packages the build needs (only what is missing).
setup:
	@sh tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: test-plain test-asan fuzz-ci
	@sh tools/test_summary.sh $(BUILD)/ctest.out $(BUILD)/ctest-server.out $(ASAN_BUILD)/ctest.out

test-plain: build
	sh tools/with_test_server.sh --fast sh tools/run_suite.sh $(BUILD) $(JOBS) server

test-asan: setup
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON $(WERROR) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	  sh tools/with_test_server.sh --fast sh tools/run_suite.sh $(ASAN_BUILD) $(JOBS)

fuzz-build: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_SANITIZE=ON -DZT_FUZZ=ON $(WERROR) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

# Every fuzz target for FUZZ_SECONDS seconds (CI: FUZZ_CI_SECONDS).
fuzz: fuzz-build
	sh tools/run_fuzz.sh $(FUZZ_BUILD)/fuzzbin $(FUZZ_SECONDS)

fuzz-ci: fuzz-build
	sh tools/run_fuzz.sh $(FUZZ_BUILD)/fuzzbin $(FUZZ_CI_SECONDS)

# Benchmarks measure a Release build in a folder of their own.
bench: setup
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release $(WERROR) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target benches
	sh tools/with_test_server.sh --bench sh tools/run_benches.sh $(BENCH_BUILD)/benchbin

# Only the package's programs (pnsales, ztutil, helper and the others; no
# tests) before the demo starts.
demo: setup
	cmake -S . -B $(BUILD) $(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target programs
	sh tools/demo.sh $(BUILD)

# Only what the desk's demo needs: the desk, ztutil and the report programs.
demo-desk: setup
	cmake -S . -B $(BUILD) $(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target desk_demo
	sh tools/demo_desk.sh $(BUILD)

install: build
	sh tools/install.sh $(BUILD) "$(DESTDIR)" "$(PREFIX)"

package: build
	sh tools/package.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)

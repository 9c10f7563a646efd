# Top-level driver: CMake does the building, this file names the tasks.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup build test demo bench fuzz clean

all: build

# Installs the Debian packages the build needs (only what is missing).
setup:
	@sh tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target benches
	sh tools/run_benches.sh $(BUILD)/benchbin

demo: build
	sh tools/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz

# Two entry points: `make run` starts the desktop program, `make test` runs every test.
# Both install the Debian packages they need first.
BUILD_DIR ?= build
DEB_DIR   ?= build-deb
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc)

.PHONY: deps configure build run test test-asan fuzz bench deb install-deb format clean

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/txtsplitter

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTXT_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers), each run
# for FUZZ_SECONDS on a copy of its seed corpus.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTXT_FUZZ=ON \
		-DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# The Debian package, written to $(DEB_DIR): a build of only what it holds (no tests, no
# benchmarks). `make install-deb` installs it with the packages it depends on.
deb: deps
	cmake -S . -B $(DEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTXT_BUILD_TESTS=OFF -DTXT_BUILD_BENCH=OFF
	cmake --build $(DEB_DIR) -j $(JOBS)
	cd $(DEB_DIR) && cpack -G DEB

# apt-get as root, or through sudo, as for the build's own packages.
install-deb: deb
	scripts/install-deps.sh $(abspath $(DEB_DIR))/txtsplitter_*.deb

bench: build
	@bench/install-bench-deps.sh
	bench/compare.sh $(BUILD_DIR)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(DEB_DIR)

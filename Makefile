# make run: install, build and start nozoki.  make test: install, build and run every test.
# make windows: cross-build nozoki.exe for 64-bit Windows.
# make package: build the Debian package build/package/nozoki_VERSION_amd64.deb and the
#   Windows zip build/windows-release/nozoki-VERSION-windows-x86_64.zip.
JOBS := $(shell nproc)
CTEST := ctest --output-on-failure -j $(JOBS)
WINE := WINEPREFIX=$(CURDIR)/build/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
WINDOWS_EXE := build/windows-release/src/app/nozoki.exe
# Debian's wine32 runs the 32-bit build; without it that build is only compiled. Whether it is
# there is asked when the tests run, after deps may have installed it.
WINE32_LOADER := /usr/lib/wine/wine

.PHONY: deps build run windows test package bench bench-windows format clean

deps:
	scripts/install-deps test

build:
	scripts/install-deps run
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNOZOKI_GUI=ON -DNOZOKI_TESTS=OFF -DNOZOKI_BENCH=OFF
	cmake --build build/release -j $(JOBS)

run: build
	build/release/src/app/nozoki

windows:
	scripts/install-deps windows
	cmake -S . -B build/windows-release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DNOZOKI_GUI=ON -DNOZOKI_TESTS=OFF -DNOZOKI_BENCH=OFF
	cmake --build build/windows-release -j $(JOBS)
	@echo "nozoki.exe for 64-bit Windows: $(CURDIR)/$(WINDOWS_EXE)"

test: deps
	cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug -DNOZOKI_GUI=ON -DNOZOKI_TESTS=ON -DNOZOKI_BENCH=ON
	cmake --build build/debug -j $(JOBS)
	cd build/debug && $(CTEST)
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DNOZOKI_GUI=ON -DNOZOKI_TESTS=ON -DNOZOKI_SANITIZE=ON -DNOZOKI_BENCH=OFF
	cmake --build build/sanitize -j $(JOBS)
	cd build/sanitize && $(CTEST)
	cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Debug -DNOZOKI_GUI=ON -DNOZOKI_TESTS=ON -DNOZOKI_BENCH=ON
	cmake --build build/windows -j $(JOBS)
	cmake -S . -B build/windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Debug -DNOZOKI_GUI=ON -DNOZOKI_TESTS=ON -DNOZOKI_BENCH=OFF
	cmake --build build/windows32 -j $(JOBS)
	rm -rf build/windows/wineprefix
	$(WINE) wineboot --init
	@# Wine's null graphics driver: the windows run without a display. The desktop that
	@# wineboot started keeps the driver it started with, so it is let go first.
	$(WINE) wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
	$(WINE) wineserver -w
	cd build/windows && $(WINE) $(CTEST); status=$$?; \
	if [ $$status -eq 0 ]; then \
	    if [ ! -e $(WINE32_LOADER) ]; then \
	        echo "Skipping the 32-bit Windows tests: 32-bit Wine is not installed (wine32:i386)"; \
	    else \
	        cd ../windows32 && $(WINE) $(CTEST); status=$$?; \
	    fi; \
	fi; \
	$(WINE) wineserver --kill; exit $$status

# Built with Debian's own compiler and linker flags (hardening included), installed under /usr.
package:
	scripts/install-deps package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	    -DNOZOKI_GUI=ON -DNOZOKI_TESTS=OFF -DNOZOKI_BENCH=OFF \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build build/package -j $(JOBS)
	rm -f build/package/nozoki_*.deb
	cd build/package && cpack -G DEB
	lintian --fail-on error build/package/nozoki_*.deb
	cmake -S . -B build/windows-release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DNOZOKI_GUI=ON -DNOZOKI_TESTS=OFF -DNOZOKI_BENCH=OFF
	cmake --build build/windows-release -j $(JOBS)
	rm -f build/windows-release/nozoki-*-windows-*.zip
	cd build/windows-release && cpack -G ZIP
	tests/package/windows-zip-test build/windows-release build/windows-release/nozoki-*-windows-*.zip
	@echo "packages: $$(ls $(CURDIR)/build/package/nozoki_*.deb $(CURDIR)/build/windows-release/nozoki-*.zip)"

bench:
	scripts/install-deps run xvfb
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DNOZOKI_GUI=ON -DNOZOKI_TESTS=OFF -DNOZOKI_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	scripts/run-benchmarks build/bench

# The Win32 benchmark under Wine with its X driver on a virtual screen, in a prefix of its own.
BENCH_WINE := WINEPREFIX=$(CURDIR)/build/windows-bench/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
bench-windows:
	scripts/install-deps test
	cmake -S . -B build/windows-bench -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DNOZOKI_GUI=ON -DNOZOKI_TESTS=ON -DNOZOKI_BENCH=ON
	cmake --build build/windows-bench -j $(JOBS) --target win32_dump_bench
	rm -rf build/windows-bench/wineprefix
	$(BENCH_WINE) wineboot --init
	$(BENCH_WINE) wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f
	$(BENCH_WINE) wineserver -w
	xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '$(BENCH_WINE) wine build/windows-bench/bench/win32_dump_bench.exe; status=$$?; $(BENCH_WINE) wineserver -w; exit $$status'

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build

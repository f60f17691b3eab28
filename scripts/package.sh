#!/usr/bin/env bash
# Builds the Debian package build-package/quibkaraoke_<version>_<arch>.deb:
# a Release build of the program with Debian's own hardening flags, then
# cpack. Install it with: sudo apt-get install ./build-package/quibkaraoke_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Files and folders made from here on are readable by every user, as the
# package's own must be.
umask 022
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIB_TESTS=OFF -DQUIB_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package --target quibkaraoke
rm -f build-package/quibkaraoke_*.deb
(cd build-package && cpack -G DEB)
ls build-package/quibkaraoke_*.deb

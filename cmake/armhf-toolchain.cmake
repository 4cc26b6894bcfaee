# Cross-build for ARMv7 hard-float (Debian armhf) with Debian's multiarch
# cross toolchain: the compiler from crossbuild-essential-armhf, the libraries
# from the :armhf -dev packages under /usr/lib/arm-linux-gnueabihf.
# Installed by scripts/install-armhf-deps.sh, used by scripts/build-armhf.sh.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

# Multiarch keeps both architectures under one root, so there is no sysroot:
# the cross compiler looks in /usr/include/arm-linux-gnueabihf and
# /usr/lib/arm-linux-gnueabihf by itself, and CMake's searches follow the
# library architecture (Boost's package configs, find_library).
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# Debian's wrapper (pkgconf:armhf) reads only the armhf .pc files.
set(PKG_CONFIG_EXECUTABLE arm-linux-gnueabihf-pkg-config CACHE FILEPATH "pkg-config for armhf")
# Silences the notes that std::vector parameter passing changed in GCC 7.1:
# everything here is built by one compiler, so no old code meets the new ABI.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

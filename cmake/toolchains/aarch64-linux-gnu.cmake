# Cross-compiling the Linux program for arm64 with Debian's cross compiler
# (g++-aarch64-linux-gnu) against the arm64 libraries installed beside the machine's
# own (Debian multiarch: dpkg --add-architecture arm64, libgtk-3-dev:arm64,
# libgtest-dev:arm64). Programs built here run on the build machine under qemu-user,
# which the tests use, with the cross toolchain's C library as its root for the loader.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TOOLCHAIN_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++)
# Libraries and CMake packages under /usr/lib/aarch64-linux-gnu, headers under /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE ${TOOLCHAIN_PREFIX})

# pkg-config reads only the arm64 libraries' files (and the architecture-independent ones).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TOOLCHAIN_PREFIX}/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${TOOLCHAIN_PREFIX})

# Cross-compiling the Linux program for 32-bit x86 (Debian's i386) with Debian's cross
# compiler (g++-i686-linux-gnu) against the i386 libraries installed beside the
# machine's own (Debian multiarch: libgtk-3-dev:i386, libgtest-dev:i386). An amd64
# kernel runs what it builds as it is, so there is no emulator.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TOOLCHAIN_PREFIX i686-linux-gnu)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++)
# Debian's multiarch folder for i386 is i386-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

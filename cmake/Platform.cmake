# The platform, chosen once: windows when cross-compiling for Windows, else linux. The
# rest of the build follows what is set here:
#   TELLBOX_PLATFORM            the layer under src/platform/ the program is built on
#   TELLBOX_PLATFORM_FLAGS      modules included before the sources, for flags of every target
#   TELLBOX_PLATFORM_PACKAGING  modules included after them: install rules and packages
#   TELLBOX_PLATFORM_TESTS      the folders under tests/ that test this platform's build
if(WIN32)
    set(TELLBOX_PLATFORM windows)
    set(TELLBOX_PLATFORM_FLAGS WindowsLinkTime)
    set(TELLBOX_PLATFORM_PACKAGING Packaging)
    # tellbox.exe itself, under Wine; its headers, its rebuilds and its release zip.
    set(TELLBOX_PLATFORM_TESTS wine package pe reproducible)
else()
    set(TELLBOX_PLATFORM linux)
    set(TELLBOX_PLATFORM_FLAGS LinuxHardening)
    set(TELLBOX_PLATFORM_PACKAGING LinuxInstall)
    if(CMAKE_CROSSCOMPILING)
        # Built for another architecture (the arm64 and i386 presets): the portable
        # code's and the Linux layer's unit tests and the program's --version, under the
        # toolchain's emulator where it has one.
        set(TELLBOX_PLATFORM_TESTS unit cross)
    else()
        # The portable code directly; the program on virtual displays; its install and
        # its Debian package.
        set(TELLBOX_PLATFORM_TESTS unit linux install deb)
    endif()
endif()

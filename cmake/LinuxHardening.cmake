# The hardening Debian builds its packages with (dpkg-buildflags under
# DEB_BUILD_MAINT_OPTIONS=hardening=+all), for a build of the Linux program that is not
# given a distribution's own flags (the presets, a plain `cmake -S . -B DIR`), and for
# everything linked into it: format-string checks, fortified libc calls, a strong stack
# protector, and relocations made read-only and bound at start-up (Debian's gcc makes a
# position-independent executable by default); then stack clash protection and
# control-flow protection, which later Debian releases add.
#
# A distribution's package build passes its own flags (debian/rules: dpkg-buildflags),
# and those win: each flag here is added only where the compiler takes it for the
# target it builds for, and _FORTIFY_SOURCE only where the flags given (CMAKE_CXX_FLAGS,
# or the compiler itself, as Ubuntu's gcc does) leave it undefined or below 2: a
# distribution that asks for level 3 keeps 3.
#
# Control-flow protection is per architecture: -fcf-protection on x86 (CET: marked
# indirect branch targets, code that works with a shadow stack), -mbranch-protection=standard
# on arm64 (BTI and pointer authentication). Each is tried with the compiler: gcc stops
# with "not supported for this target" on the other architectures, so a cross build for
# arm64 (the arm64 preset) or any other takes only what its target has.
#
# On x86 the linker marks the program CET-ready (the IBT and SHSTK properties, which
# hardening-check looks for) only when every object linked into it is marked. Debian 12's
# C start-up files (Scrt1.o, crti.o, crtn.o) are not: their _init and _fini, reached by
# indirect calls, begin with no endbr64. So the marks are not forced with -z ibt and
# -z shstk: that would claim what the program does not have, and a kernel that enforces
# indirect-branch tracking would stop it at start-up. Where the start-up files are
# marked, the program is marked too, by the same rule; tests/deb/check-hardening.sh
# accepts the missing mark only where they are not.
#
# The sanitizer and fuzzer builds go without: they instrument the code their own way,
# and _FORTIFY_SOURCE needs an optimizing build.

if(TELLBOX_SANITIZE OR TELLBOX_FUZZ)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

set(hardening_flags -Wformat -Werror=format-security)
foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection
                      -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "TELLBOX_CXX_TAKES${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
        list(APPEND hardening_flags ${flag})
    endif()
endforeach()

# Whether the given flags already ask for level 2 or above.
check_cxx_source_compiles("
    #if !defined(_FORTIFY_SOURCE) || _FORTIFY_SOURCE < 2
    #error below 2
    #endif
    int main() { return 0; }" TELLBOX_GIVEN_FORTIFY_AT_LEAST_2)
if(NOT TELLBOX_GIVEN_FORTIFY_AT_LEAST_2)
    # Undefined first where the compiler defines a lower level itself: a redefinition
    # would be warned of, an error under -Werror.
    list(APPEND hardening_flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()

add_compile_options(${hardening_flags})
add_link_options(LINKER:-z,relro,-z,now)

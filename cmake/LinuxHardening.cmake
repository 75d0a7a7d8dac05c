# The hardening Debian builds its packages with (dpkg-buildflags under
# DEB_BUILD_MAINT_OPTIONS=hardening=+all), for the Linux program and everything linked
# into it: format-string checks, fortified libc calls, a strong stack protector, and
# relocations made read-only and bound at start-up (Debian's gcc makes a
# position-independent executable by default). Debian 12's dpkg-buildflags stops there;
# later releases add stack clash protection and control-flow protection (CET: marked
# indirect branch targets, and code that works with a shadow stack), given here as well,
# so that hardening-check (tests/deb) finds every protection.
#
# The linker marks a program CET-ready only if every object in it is; Debian 12's C
# start-up files (crt1.o, crti.o, crtn.o) carry no marks, so -z ibt and -z shstk set
# them all the same. Our own code is built for both; the start-up code works with a
# shadow stack, but has no branch-target marks (Linux enforces none in user space).
#
# The sanitizer and fuzzer builds go without: they instrument the code their own way,
# and _FORTIFY_SOURCE needs an optimizing build.

if(NOT TELLBOX_SANITIZE AND NOT TELLBOX_FUZZ)
    add_compile_options(-Wformat -Werror=format-security -D_FORTIFY_SOURCE=2
                        -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    add_link_options(LINKER:-z,relro,-z,now,-z,ibt,-z,shstk)
endif()

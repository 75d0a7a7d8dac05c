# The hardening Debian builds its packages with (dpkg-buildflags, hardening=+all), for
# the Linux program and everything linked into it: fortified libc calls, a stack
# protector, and relocations made read-only and bound at start-up. The sanitizer and
# fuzzer builds go without: they instrument the code their own way, and _FORTIFY_SOURCE
# needs an optimizing build.

if(NOT TELLBOX_SANITIZE AND NOT TELLBOX_FUZZ)
    add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2)
    add_link_options(LINKER:-z,relro,-z,now)
endif()

# How a Windows program of this project is compiled and linked: its own start-up
# (src/platform/windows/startup.cpp) instead of the C or C++ runtime, the portable entry,
# and nothing imported but KERNEL32 and USER32. tellbox.exe and the test builds of it
# (with another heap) are all made by tellbox_add_windows_program.

# No exceptions, no unwind tables, no stack protector, no calls the compiler invents
# (memset, memcpy); each function and datum in a section of its own, for --gc-sections.
function(tellbox_without_runtime)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE
            -Os
            -ffreestanding
            -fno-exceptions
            -fno-rtti
            -fno-asynchronous-unwind-tables
            -fno-stack-protector
            -fno-tree-loop-distribute-patterns
            -fno-ident
            -ffunction-sections
            -fdata-sections)
    endforeach()
endfunction()

# tellbox_add_windows_program(TARGET SOURCE...): a GUI-subsystem executable of the
# start-up, the given sources (a heap, resources) and the portable entry. Its header:
# - ASLR (--dynamicbase, with the .reloc section that needs) and DEP (--nxcompat);
# - --tsaware: the program reads no per-user file or setting that a terminal server
#   would have to redirect for it;
# - --no-seh: no code in the image installs a structured exception handler (no
#   exceptions, no __try, a start-up of our own), and GNU ld writes no table of safe
#   handlers, so Windows may refuse any handler that points into this image;
# - the link time stamp: GNU ld takes it from SOURCE_DATE_EPOCH, which the link step
#   gets from the configured TELLBOX_SOURCE_DATE_EPOCH (cmake/WindowsLinkTime.cmake),
#   not from the shell, so that the same sources give the same bytes.
function(tellbox_add_windows_program target)
    add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/src/platform/windows/startup.cpp ${ARGN})
    target_link_libraries(${target} PRIVATE tellbox_entry kernel32 user32 gcc)
    tellbox_without_runtime(${target})
    target_link_options(${target} PRIVATE
        -nostdlib
        -Wl,--entry=_WinMainCRTStartup
        -Wl,--subsystem,windows
        -Wl,--dynamicbase
        -Wl,--nxcompat
        -Wl,--tsaware
        -Wl,--no-seh
        -Wl,--insert-timestamp
        -Wl,--gc-sections
        -s)
    set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER
        ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TELLBOX_SOURCE_DATE_EPOCH})
endfunction()

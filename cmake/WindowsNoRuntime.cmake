# Compiling and linking for Windows without the C or C++ runtime: no exceptions, no
# unwind tables, no stack protector, no calls the compiler invents (memset, memcpy).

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

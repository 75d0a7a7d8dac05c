# Language level and the optional sanitizers, shared by every target; the warnings, for
# the project's own code (tellbox_warn_on_own_targets, called once all are defined).

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(TELLBOX_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(TELLBOX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(TELLBOX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(TELLBOX_WARNINGS_AS_ERRORS)
    list(APPEND TELLBOX_WARNINGS -Werror)
endif()

# The warnings on every target that compiles code of ours: all the project's libraries
# and programs in the folder and below it, but those marked TELLBOX_GENERATED (code that
# a tool writes, such as a compiled resource).
function(tellbox_warn_on_own_targets folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(generated ${target} TELLBOX_GENERATED)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
           AND NOT generated)
            target_compile_options(${target} PRIVATE ${TELLBOX_WARNINGS})
        endif()
    endforeach()
    get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS folders)
        tellbox_warn_on_own_targets(${subfolder})
    endforeach()
endfunction()

if(TELLBOX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Language level, warnings and the optional sanitizers, shared by every target.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(TELLBOX_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(TELLBOX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(TELLBOX_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

if(TELLBOX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

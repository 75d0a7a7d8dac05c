# The usage the C++ tests expect, as a header: tests/support/usage.txt (the --help
# answer, the caption its first line), with project()'s version, made into
# kExpectedUsageCaption and kExpectedUsageText (the lines joined by carriage returns, as
# the usage box has them). The Python tests read the same file (tests/support/usage.py).
#
#   tellbox_use_expected_usage(target)   puts expected_usage.h on the target's path

set(TELLBOX_EXPECTED_USAGE_DIR ${PROJECT_BINARY_DIR}/tests/support)

# The text as the inside of a C string literal, each line feed a carriage return.
function(tellbox_c_string variable text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    string(REPLACE "\n" "\\r" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(tellbox_write_expected_usage)
    set(source ${PROJECT_SOURCE_DIR}/tests/support/usage.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} usage)
    string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" usage "${usage}")
    string(REGEX REPLACE "\n$" "" usage "${usage}")
    string(FIND "${usage}" "\n" caption_end)
    string(SUBSTRING "${usage}" 0 ${caption_end} caption)
    math(EXPR text_start "${caption_end} + 1")
    string(SUBSTRING "${usage}" ${text_start} -1 text)
    tellbox_c_string(caption "${caption}")
    tellbox_c_string(text "${text}")
    file(CONFIGURE OUTPUT ${TELLBOX_EXPECTED_USAGE_DIR}/expected_usage.h CONTENT [[
// The usage the tests expect: tests/support/usage.txt, made into this header by
// cmake/ExpectedUsage.cmake.
#pragma once

static const char kExpectedUsageCaption[] = "@caption@";
static const char kExpectedUsageText[] = "@text@";
]] @ONLY)
endfunction()
tellbox_write_expected_usage()

function(tellbox_use_expected_usage target)
    target_include_directories(${target} PRIVATE ${TELLBOX_EXPECTED_USAGE_DIR})
endfunction()

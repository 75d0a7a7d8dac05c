# Fails when a place that states the program's version disagrees with the project's:
# the usage caption ("Tellbox V<version> expects ...") wherever it is in the portable
# sources, and the manual page (its header, its quotes of the caption and of the
# --version answer).
#
#   cmake -DVERSION=<project version> -DSOURCE_DIR=<checkout> -P check_version.cmake

set(failures "")

# Each version that pattern (the version its first group) finds in the file: one more
# in the variable named count_variable, and a failure where it is not VERSION.
function(check_versions file pattern count_variable)
    set(count ${${count_variable}})
    file(STRINGS ${file} lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
        string(REGEX MATCHALL "${pattern}" stated "${line}")
        foreach(one IN LISTS stated)
            string(REGEX REPLACE "${pattern}" "\\1" number "${one}")
            math(EXPR count "${count} + 1")
            if(NOT number STREQUAL VERSION)
                list(APPEND failures "${file}: \"${line}\"")
            endif()
        endforeach()
    endforeach()
    set(${count_variable} ${count} PARENT_SCOPE)
    set(failures ${failures} PARENT_SCOPE)
endfunction()

set(version "([0-9][0-9.]*[0-9])")
set(captions 0)
file(GLOB sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
foreach(source IN LISTS sources)
    check_versions(${source} "Tellbox V${version}" captions)
endforeach()
if(captions EQUAL 0)
    list(APPEND failures "no usage caption (\"Tellbox V<version> expects\") in ${SOURCE_DIR}/src")
endif()

set(page 0)
check_versions(${SOURCE_DIR}/docs/tellbox.1 "[Tt]ellbox V?${version}" page)
if(page EQUAL 0)
    list(APPEND failures "docs/tellbox.1 states no version")
endif()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "not version ${VERSION}:\n  ${report}")
endif()
message(STATUS "version ${VERSION} in ${captions} usage caption(s), ${page} places of the manual page")

# Fails when a place that states the program's version disagrees with the project's:
# the usage caption ("Tellbox V<version> expects ...") wherever it is in the portable
# sources, and the manual page (its header, its quotes of the caption and of the
# --version answer).
#
#   cmake -DVERSION=<project version> -DSOURCE_DIR=<checkout> -P check_version.cmake

set(failures "")

file(GLOB sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(captions 0)
foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "Tellbox V[0-9]")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "Tellbox V([0-9][0-9.]*[0-9]) expects" caption "${line}")
        math(EXPR captions "${captions} + 1")
        if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
            list(APPEND failures "${source}: the usage caption says \"${line}\"")
        endif()
    endforeach()
endforeach()
if(captions EQUAL 0)
    list(APPEND failures "no usage caption (\"Tellbox V<version> expects\") under ${SOURCE_DIR}/src")
endif()

set(page ${SOURCE_DIR}/docs/tellbox.1)
file(STRINGS ${page} lines REGEX "[Tt]ellbox V?[0-9]")
set(stated 0)
foreach(line IN LISTS lines)
    string(REGEX MATCHALL "[Tt]ellbox V?[0-9][0-9.]*[0-9]" versions "${line}")
    foreach(found IN LISTS versions)
        math(EXPR stated "${stated} + 1")
        string(REGEX REPLACE "^[Tt]ellbox V?" "" number "${found}")
        if(NOT number STREQUAL VERSION)
            list(APPEND failures "${page}: \"${line}\"")
        endif()
    endforeach()
endforeach()
if(stated EQUAL 0)
    list(APPEND failures "${page} states no version")
endif()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "not version ${VERSION}:\n  ${report}")
endif()
message(STATUS "version ${VERSION} in ${captions} usage caption(s) and ${stated} places of the manual page")

# Fails when the version is written out by hand, or the built files state another one
# than the project's. The usage caption ("Tellbox V<version> expects ...") and the
# manual page (its header, its quotes of the caption and of the --version answer) are
# made from templates with project()'s version: the templates and the portable sources
# must state no version themselves, and each built file must state VERSION, and only it.
#
#   cmake -DVERSION=<project version> -DSOURCE_DIR=<checkout> "-DBUILT=<file>;..."
#         -P check_version.cmake

set(failures "")

include(${SOURCE_DIR}/cmake/MatchesInFile.cmake)

set(pattern "[Tt]ellbox V?([0-9][0-9.]*[0-9])")

file(GLOB templates ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.in
                    ${SOURCE_DIR}/docs/*.in)
foreach(template IN LISTS templates)
    matches_in(${template} "${pattern}" stated)
    if(stated)
        list(APPEND failures "${template} writes the version out (${stated}): use @PROJECT_VERSION@")
    endif()
endforeach()

foreach(built IN LISTS BUILT)
    matches_in(${built} "${pattern}" stated)
    if(NOT stated)
        list(APPEND failures "${built} states no version")
    endif()
    foreach(number IN LISTS stated)
        if(NOT number STREQUAL VERSION)
            list(APPEND failures "${built} states ${number}")
        endif()
    endforeach()
    list(LENGTH stated count)
    list(APPEND report "${count} in ${built}")
endforeach()

if(failures)
    list(JOIN failures "\n  " failures)
    message(FATAL_ERROR "not version ${VERSION}:\n  ${failures}")
endif()
list(JOIN report ", " report)
message(STATUS "version ${VERSION}: ${report}")

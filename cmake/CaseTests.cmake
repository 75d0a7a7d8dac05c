# One CTest test per case of a test driver's table: a Python driver that prints its case
# names, separated by semicolons, when given --list, or a driver built from a table of
# BOX_CASE(Name, ...) lines; either runs one case given its name.
#
#   tellbox_add_case_tests(PREFIX name DRIVER driver      a script, or a target (run by
#                                                       the cross-compiling emulator)
#       [PYTHON python]         the driver is a Python script, run by python
#       [CASES_FILE file]       the case names are those of the file's BOX_CASE(Name, ...)
#                               lines, instead of the driver's --list
#       [ARGS args...]          before --list and before the case name (configure time)
#       [RUN_ARGS args...]      before the case name only (may hold generator expressions)
#       [DEPENDS files...]      what else the case list is made from
#       [ENVIRONMENT vars...]   NAME=VALUE settings for the tests
#       [PROPERTIES props...])  for set_tests_properties
#
# The tests are named PREFIX.CASE; the list is made afresh when the driver or the file
# changes. Python drivers import the desktop test kit and the README reader from
# tests/support/, which is put on their PYTHONPATH, and are told the build's
# TELLBOX_DISPLAY_WAIT_SECONDS (tests/support/endings.py).

function(tellbox_add_case_tests)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;PYTHON;DRIVER;CASES_FILE"
                          "ARGS;RUN_ARGS;DEPENDS;ENVIRONMENT;PROPERTIES")
    if(arg_CASES_FILE)
        set(command ${arg_DRIVER})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_CASES_FILE} ${arg_DEPENDS})
        tellbox_box_case_names(cases ${arg_CASES_FILE})
    else()
        set(support ${PROJECT_SOURCE_DIR}/tests/support)
        set(command ${CMAKE_COMMAND} -E env PYTHONPATH=${support})
        if(DEFINED TELLBOX_DISPLAY_WAIT_SECONDS)
            list(APPEND command TELLBOX_DISPLAY_WAIT_SECONDS=${TELLBOX_DISPLAY_WAIT_SECONDS})
        endif()
        list(APPEND command ${arg_PYTHON} ${arg_DRIVER})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     ${arg_DRIVER} ${arg_DEPENDS} ${support}/desktop.py)
        execute_process(COMMAND ${command} ${arg_ARGS} --list
                        OUTPUT_VARIABLE cases OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    foreach(case IN LISTS cases)
        add_test(NAME ${arg_PREFIX}.${case} COMMAND ${command} ${arg_ARGS} ${arg_RUN_ARGS} ${case})
        if(arg_ENVIRONMENT)
            set_tests_properties(${arg_PREFIX}.${case} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
        endif()
        if(arg_PROPERTIES)
            set_tests_properties(${arg_PREFIX}.${case} PROPERTIES ${arg_PROPERTIES})
        endif()
    endforeach()
endfunction()

# The names of the BOX_CASE(Name, ...) lines of a table file, in order.
function(tellbox_box_case_names variable file)
    file(STRINGS ${file} lines REGEX "^BOX_CASE\\(")
    set(names "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^BOX_CASE\\(([A-Za-z0-9]+),.*" "\\1" name "${line}")
        list(APPEND names ${name})
    endforeach()
    set(${variable} ${names} PARENT_SCOPE)
endfunction()

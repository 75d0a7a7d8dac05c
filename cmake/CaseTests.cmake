# One CTest test per case of a Python test driver's table. The driver prints its case
# names, separated by semicolons, when given --list, and runs one case given its name.
#
#   tellbox_add_case_tests(PREFIX name PYTHON python DRIVER driver.py
#       [ARGS args...]          before --list and before the case name (configure time)
#       [RUN_ARGS args...]      before the case name only (may hold generator expressions)
#       [DEPENDS files...]      what else the case list is made from
#       [PROPERTIES props...])  for set_tests_properties
#
# The tests are named PREFIX.CASE; the list is made afresh when the driver changes.
# Drivers import the desktop test kit and the README reader from tests/support/, which
# is put on their PYTHONPATH.

function(tellbox_add_case_tests)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;PYTHON;DRIVER" "ARGS;RUN_ARGS;DEPENDS;PROPERTIES")
    set(support ${PROJECT_SOURCE_DIR}/tests/support)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${arg_DRIVER} ${arg_DEPENDS} ${support}/desktop.py)
    set(python ${CMAKE_COMMAND} -E env PYTHONPATH=${support} ${arg_PYTHON})
    execute_process(COMMAND ${python} ${arg_DRIVER} ${arg_ARGS} --list
                    OUTPUT_VARIABLE cases OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    foreach(case IN LISTS cases)
        add_test(NAME ${arg_PREFIX}.${case}
                 COMMAND ${python} ${arg_DRIVER} ${arg_ARGS} ${arg_RUN_ARGS} ${case})
        if(arg_PROPERTIES)
            set_tests_properties(${arg_PREFIX}.${case} PROPERTIES ${arg_PROPERTIES})
        endif()
    endforeach()
endfunction()

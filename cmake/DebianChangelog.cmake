# The newest entry of debian/changelog, read once for both platforms: its version must be
# the project's (the configure step stops otherwise, so that a new version is not
# packaged under the old entry), and its date is the time an ordinary build stamps into
# what it makes (cmake/WindowsLinkTime.cmake), as dpkg-buildpackage does for the package.
#   TELLBOX_DEB_VERSION          the package's version, upstream and Debian revision (1.03-1)
#   TELLBOX_CHANGELOG_EPOCH      the entry's date, in seconds since 1970
set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^tellbox \\((${PROJECT_VERSION}-[0-9]+)\\) ")
    message(FATAL_ERROR "debian/changelog starts with \"${newest_entry}\", "
                        "not an entry for version ${PROJECT_VERSION}")
endif()
set(TELLBOX_DEB_VERSION ${CMAKE_MATCH_1})

file(STRINGS ${changelog} signatures REGEX "^ -- ")
list(GET signatures 0 newest)
string(REGEX REPLACE "^ -- .*>  " "" newest_date "${newest}")
execute_process(COMMAND date -u -d "${newest_date}" +%s
    OUTPUT_VARIABLE TELLBOX_CHANGELOG_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

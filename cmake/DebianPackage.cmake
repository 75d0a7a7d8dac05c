# The Linux release: tellbox_<version>-<revision>_<arch>.deb, made by CPack's DEB
# generator (target `package`) from what LinuxInstall.cmake installs, under /usr: a
# plain install and its component "debian", the files only the package has.
# The dependencies are worked out by dpkg-shlibdeps from the program's libraries.
# Set SOURCE_DATE_EPOCH to give the package's entries that time (tools/release.sh does).

set(TELLBOX_DEB_REVISION 1)
set(TELLBOX_DEB_MAINTAINER "The Tellbox developers <tellbox@example.org>")

# The changelog's newest entry must name the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/deb/changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^tellbox \\(${PROJECT_VERSION}-${TELLBOX_DEB_REVISION}\\) ")
    message(FATAL_ERROR "resources/deb/changelog starts with \"${newest_entry}\", "
                        "not an entry for ${PROJECT_VERSION}-${TELLBOX_DEB_REVISION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tellbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TELLBOX_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show an information message box from the command line")
set(CPACK_PACKAGE_DESCRIPTION [[
Tellbox shows one information box with the text and window title given on
its command line and a single OK button, and exits when the box is closed.
The text runs up to the first comma, the title is what follows it:
"tellbox Backup finished, Nightly backup". Shell scripts and cron jobs use
it to tell the person at the desktop that something has happened.

The box is drawn with GTK 3. The same program is also built as a small
Windows executable with the same syntax.]])
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TELLBOX_DEB_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TELLBOX_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStagingPermissions.cmake)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/" "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)

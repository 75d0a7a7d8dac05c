# The Windows release: tellbox-<version>-win32.zip with tellbox.exe, README.md, LICENSE
# and SHA256SUMS at its top level, made by CPack's ZIP generator (target `package`).
# SHA256SUMS is written by the last install step, into the folder CPack stages the zip
# from, so it hashes exactly the files that go into the zip, in sha256sum's format.

install(TARGETS tellbox RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(CODE [[
    set(release "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(sums "")
    foreach(name IN ITEMS tellbox.exe README.md LICENSE)
        file(SHA256 "${release}/${name}" hash)
        string(APPEND sums "${hash}  ${name}\n")
    endforeach()
    file(WRITE "${release}/SHA256SUMS" "${sums}")
    message(STATUS "Writing: ${release}/SHA256SUMS")
]])

set(CPACK_PACKAGE_NAME tellbox)
set(CPACK_PACKAGE_VENDOR "The Tellbox developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tellbox-${PROJECT_VERSION}-win32)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)

# The Windows release: tellbox-<version>-win32.zip with tellbox.exe, README.md, the
# pictures README.md shows (under docs/), LICENSE and SHA256SUMS at its top level, made by
# CPack's ZIP generator (target `package`). With TELLBOX_SIGN_CERT and TELLBOX_SIGN_KEY
# set, the tellbox.exe staged for the zip is signed (tools/sign-exe.sh), at the time
# TELLBOX_SOURCE_DATE_EPOCH, so that the same commit gives the same signed bytes.
# SHA256SUMS is written by the last install step, into the folder CPack stages the zip
# from, so it hashes exactly the files that go into the zip, in sha256sum's format.

set(TELLBOX_SIGN_CERT "" CACHE FILEPATH "PEM certificate to sign the released tellbox.exe with (empty: unsigned)")
set(TELLBOX_SIGN_KEY "" CACHE FILEPATH "PEM private key of TELLBOX_SIGN_CERT")
set(TELLBOX_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server for the signature (empty: none)")

install(TARGETS tellbox RUNTIME DESTINATION .)
if(TELLBOX_SIGN_CERT OR TELLBOX_SIGN_KEY)
    if(NOT TELLBOX_SIGN_CERT OR NOT TELLBOX_SIGN_KEY)
        message(FATAL_ERROR "signing needs both TELLBOX_SIGN_CERT and TELLBOX_SIGN_KEY")
    endif()
    find_program(TELLBOX_OSSLSIGNCODE osslsigncode REQUIRED)
    install(CODE "
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/sign-exe.sh
            [[${TELLBOX_SIGN_CERT}]] [[${TELLBOX_SIGN_KEY}]] ${TELLBOX_SOURCE_DATE_EPOCH}
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/tellbox.exe\" [[${TELLBOX_TIMESTAMP_URL}]]
            COMMAND_ERROR_IS_FATAL ANY)
        message(STATUS \"Signed: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/tellbox.exe\")
    ")
endif()

# README.md's pictures, as it names them, so that the copy in the zip shows them too.
include(MatchesInFile)
matches_in(${PROJECT_SOURCE_DIR}/README.md "\\((docs/[^)]+\\.png)\\)" pictures)
list(REMOVE_DUPLICATES pictures)
list(SORT pictures)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
list(TRANSFORM pictures PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE picture_files)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(FILES ${picture_files} DESTINATION docs)

install(CODE "set(released tellbox.exe README.md LICENSE ${pictures})")
install(CODE [[
    set(release "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(sums "")
    foreach(name IN LISTS released)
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

# The Windows release: tellbox-<version>-win32.zip with tellbox.exe, README.md (the
# Windows part of the source's README.md, with Windows line endings), the pictures it
# shows (under docs/), LICENSE (with Windows line endings too) and SHA256SUMS at its top
# level, made by CPack's ZIP generator (target `package`). With TELLBOX_SIGN_CERT and
# TELLBOX_SIGN_KEY set, the tellbox.exe staged for the zip is signed (tools/sign-exe.sh),
# at the time TELLBOX_SOURCE_DATE_EPOCH (or its certificate's notBefore, if later), so
# that the same commit gives the same signed bytes. SHA256SUMS is written by the last
# install step, into the folder CPack stages the zip from, so it hashes exactly the files
# that go into the zip, in sha256sum's format (with Windows line endings, which
# sha256sum -c reads too).

set(TELLBOX_SIGN_CERT "" CACHE FILEPATH "PEM certificate to sign the released tellbox.exe with (empty: unsigned)")
set(TELLBOX_SIGN_KEY "" CACHE STRING
    "Private key of TELLBOX_SIGN_CERT: a PEM file, or a pkcs11: URI with TELLBOX_SIGN_PKCS11_MODULE")
set(TELLBOX_SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the token or HSM that holds TELLBOX_SIGN_KEY")
set(TELLBOX_SIGN_PASS_FILE "" CACHE FILEPATH "File with the token's PIN or the key file's passphrase")
option(TELLBOX_SIGN_DUAL "Sign with SHA-1 and a nested SHA-256 signature, for Windows XP and Vista" OFF)
set(TELLBOX_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server for the signature (empty: none)")

install(TARGETS tellbox RUNTIME DESTINATION .)
if(TELLBOX_SIGN_CERT OR TELLBOX_SIGN_KEY)
    if(NOT TELLBOX_SIGN_CERT OR NOT TELLBOX_SIGN_KEY)
        message(FATAL_ERROR "signing needs both TELLBOX_SIGN_CERT and TELLBOX_SIGN_KEY")
    endif()
    find_program(TELLBOX_OSSLSIGNCODE osslsigncode REQUIRED)
    # tools/sign-exe.sh's options, each value in brackets of its own in the install
    # step's code: a key URI holds semicolons.
    set(sign_arguments "--cert [==[${TELLBOX_SIGN_CERT}]==] --key [==[${TELLBOX_SIGN_KEY}]==]")
    foreach(option IN ITEMS "--pkcs11-module;${TELLBOX_SIGN_PKCS11_MODULE}"
                            "--pass-file;${TELLBOX_SIGN_PASS_FILE}"
                            "--timestamp-url;${TELLBOX_TIMESTAMP_URL}")
        list(GET option 0 flag)
        list(SUBLIST option 1 -1 value)
        if(value)
            string(APPEND sign_arguments " ${flag} [==[${value}]==]")
        endif()
    endforeach()
    if(TELLBOX_SIGN_DUAL)
        string(APPEND sign_arguments " --dual")
    endif()
    install(CODE "
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/sign-exe.sh ${sign_arguments}
            --time ${TELLBOX_SOURCE_DATE_EPOCH}
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/tellbox.exe\"
            COMMAND_ERROR_IS_FATAL ANY)
        message(STATUS \"Signed: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/tellbox.exe\")
    ")
endif()

# The zip's README.md, the Windows part of the source's (cmake/windows_readme.py), and the
# pictures it shows, which that script names when the build is configured.
find_program(TELLBOX_PYTHON python3 REQUIRED)
set(readme_script ${PROJECT_SOURCE_DIR}/cmake/windows_readme.py)
set(windows_readme ${CMAKE_CURRENT_BINARY_DIR}/windows-release/README.md)
execute_process(COMMAND ${TELLBOX_PYTHON} ${readme_script} ${PROJECT_SOURCE_DIR}/README.md --pictures
    OUTPUT_VARIABLE pictures OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" pictures "${pictures}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${readme_script})
add_custom_command(OUTPUT ${windows_readme}
    COMMAND ${TELLBOX_PYTHON} ${readme_script} ${PROJECT_SOURCE_DIR}/README.md ${windows_readme}
            ${PROJECT_VERSION}
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${readme_script}
    COMMENT "Writing the Windows README"
    VERBATIM)
add_custom_target(tellbox_windows_readme ALL DEPENDS ${windows_readme})
list(TRANSFORM pictures PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE picture_files)
install(FILES ${windows_readme} DESTINATION .)
install(FILES ${picture_files} DESTINATION docs)
# LICENSE with Windows line endings, as the README.
install(CODE "set(license [==[${PROJECT_SOURCE_DIR}/LICENSE]==])")
install(CODE [[
    file(READ "${license}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/LICENSE" "${text}")
    message(STATUS "Writing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/LICENSE")
]])

install(CODE "set(released tellbox.exe README.md LICENSE ${pictures})")
install(CODE [[
    set(release "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(sums "")
    foreach(name IN LISTS released)
        file(SHA256 "${release}/${name}" hash)
        string(APPEND sums "${hash}  ${name}\r\n")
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
# Entry times in UTC, whatever the builder's time zone.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackTimeZone.cmake)
include(CPack)

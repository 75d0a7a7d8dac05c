# What `cmake --install` puts under the prefix for the Linux program, in Debian's layout:
# bin/tellbox; share/man/man1/tellbox.1.gz; the icon in the hicolor theme (the SVG and
# the committed 16, 32 and 48 px PNGs, see resources/make-icon-pngs.sh); and the
# copyright under share/doc/tellbox. The .deb is made from exactly this and the
# component "debian", which a plain install leaves out: the package's changelog
# (changelog.Debian.gz, as the version has a Debian revision) and its lintian overrides.

include(GNUInstallDirs)
find_program(TELLBOX_GZIP gzip REQUIRED)

# Directories made by the install are 0755 whatever the umask; files are 0644, programs 0755.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Compresses SOURCE into the build folder as NAME.gz, with gzip -9n: the best
# compression, and no file name or time stamp in the header, so the bytes repeat.
function(tellbox_gzipped source name output_variable)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "\"$0\" -9n <\"$1\" >\"$2\"" ${TELLBOX_GZIP} ${source} ${output}
        DEPENDS ${source} VERBATIM)
    set(${output_variable} ${output} PARENT_SCOPE)
endfunction()

set(resources ${PROJECT_SOURCE_DIR}/resources)
# The manual page states the version project() names.
set(TELLBOX_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/docs/tellbox.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/tellbox.1.in ${TELLBOX_MANUAL_PAGE} @ONLY)
tellbox_gzipped(${TELLBOX_MANUAL_PAGE} tellbox.1 manual_page)
tellbox_gzipped(${resources}/deb/changelog changelog.Debian changelog)
add_custom_target(tellbox_compressed_docs ALL DEPENDS ${manual_page} ${changelog})

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tellbox)
set(icon_dir ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)

install(TARGETS tellbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's version string, as
# Debian's own packages do.
install(CODE "set(objcopy \"${CMAKE_OBJCOPY}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND "${objcopy}" --remove-section=.comment
                                "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/tellbox"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
]])
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${resources}/deb/copyright DESTINATION ${doc_dir})
install(FILES ${changelog} DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${resources}/deb/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tellbox
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${resources}/icon/tellbox.svg DESTINATION ${icon_dir}/scalable/apps)
foreach(size IN ITEMS 16 32 48)
    install(FILES ${resources}/icon/tellbox-${size}.png
            DESTINATION ${icon_dir}/${size}x${size}/apps RENAME tellbox.png)
endforeach()

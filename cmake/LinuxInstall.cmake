# What `cmake --install` puts under the prefix for the Linux program, each under the
# GNUInstallDirs folder it belongs in (any of them may be set, relative to the prefix or
# absolute): the program in BINDIR; the manual page in MANDIR/man1; the desktop entry in
# DATADIR/applications and the icon in DATADIR's hicolor theme (the SVG and the committed
# 16, 32 and 48 px PNGs, see resources/make-icon-pngs.sh); and LICENSE in DOCDIR
# (share/doc/tellbox unless set), unless TELLBOX_INSTALL_LICENSE is off.
#
# A distribution's package build does the rest its own way, from these files: Debian's
# (debian/rules, debhelper) compresses the manual page, strips the program into its
# -dbgsym package, sets the files' modes and writes its own copyright file and changelog
# in DOCDIR, so it installs without the LICENSE; `cmake --install --strip` strips the
# program for an install outside any package.

include(GNUInstallDirs)
# GNUInstallDirs names DOCDIR after project(), "Tellbox"; the program and its package are
# "tellbox". Where DOCDIR is not set, it is the package's folder.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tellbox)
endif()
option(TELLBOX_INSTALL_LICENSE "Install LICENSE in CMAKE_INSTALL_DOCDIR (a package may put its own copyright file there)" ON)

# Directories made by the install are 0755 whatever the umask; files are 0644, programs 0755.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(resources ${PROJECT_SOURCE_DIR}/resources)
# The manual page states the version project() names.
set(TELLBOX_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/docs/tellbox.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/tellbox.1.in ${TELLBOX_MANUAL_PAGE} @ONLY)

install(TARGETS tellbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TELLBOX_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${resources}/tellbox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${resources}/icon/tellbox.svg DESTINATION ${icon_dir}/scalable/apps)
foreach(size IN ITEMS 16 32 48)
    install(FILES ${resources}/icon/tellbox-${size}.png
            DESTINATION ${icon_dir}/${size}x${size}/apps RENAME tellbox.png)
endforeach()
if(TELLBOX_INSTALL_LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

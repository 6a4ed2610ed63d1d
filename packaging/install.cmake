# What `cmake --install` (and the Debian package) puts on the system:
# lumvik-cli and lumvik-sim always, with their manual pages and lumvik-cli's
# bash completion; with the window also lumvik-repair, its desktop entry,
# icon, AppStream metadata and manual page; the udev rule that lets the
# logged-in user open the unit's serial port; the copyright and changelog.
include(GNUInstallDirs)

set(LUMVIK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
# The package's name, which names its documentation folder too.
set(LUMVIK_PACKAGE_NAME lumvik-repair)
# The AppStream component id; the metadata file is named after it.
set(LUMVIK_APPSTREAM_ID io.github.lumvik.Repair)

# Folders made by the install are world-readable whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# udev reads rules from /usr/lib/udev/rules.d (packaged software) and
# /etc/udev/rules.d (local additions), not from under /usr/local. With the
# default prefix /usr/local set this to /etc/udev/rules.d.
set(LUMVIK_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule for the unit's serial port goes (relative: below the install prefix)")

install(TARGETS lumvik-cli lumvik-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${LUMVIK_PACKAGING_DIR}/60-lumvik.rules
        DESTINATION ${LUMVIK_UDEV_RULES_DIR})
install(FILES ${LUMVIK_PACKAGING_DIR}/bash-completion/lumvik-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(TARGET lumvik-repair)
  install(TARGETS lumvik-repair RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${LUMVIK_PACKAGING_DIR}/lumvik-repair.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/window/resources/lumvik-repair.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${LUMVIK_PACKAGING_DIR}/${LUMVIK_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Manual pages: scdoc source in packaging/man, made into troff and gzipped
# at build time. Without scdoc the build goes on without them.
set(LUMVIK_MAN_PAGES lumvik-cli lumvik-sim)
if(TARGET lumvik-repair)
  list(APPEND LUMVIK_MAN_PAGES lumvik-repair)
endif()
find_program(LUMVIK_SCDOC scdoc)
find_program(LUMVIK_GZIP gzip)
set(LUMVIK_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(LUMVIK_MAN_FILES "")
if(LUMVIK_SCDOC AND LUMVIK_GZIP)
  foreach(page IN LISTS LUMVIK_MAN_PAGES)
    set(source ${LUMVIK_PACKAGING_DIR}/man/${page}.1.scd)
    set(page_gz ${LUMVIK_MAN_DIR}/${page}.1.gz)
    # -n: no name or time stamp in the gzip header, so the file is the same
    # from one build to the next.
    add_custom_command(
      OUTPUT ${page_gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMVIK_MAN_DIR}
      COMMAND sh -c "\"$1\" < \"$2\" > \"$3\" && \"$4\" -9nf \"$3\""
              sh ${LUMVIK_SCDOC} ${source} ${LUMVIK_MAN_DIR}/${page}.1 ${LUMVIK_GZIP}
      DEPENDS ${source}
      COMMENT "Manual page ${page}(1)"
      VERBATIM)
    list(APPEND LUMVIK_MAN_FILES ${page_gz})
  endforeach()
  add_custom_target(lumvik_man_pages ALL DEPENDS ${LUMVIK_MAN_FILES})
  install(FILES ${LUMVIK_MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "scdoc or gzip not found: the manual pages are not built")
endif()

# The copyright and the changelog, where Debian keeps them.
set(LUMVIK_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/doc/changelog.gz)
if(LUMVIK_GZIP)
  add_custom_command(
    OUTPUT ${LUMVIK_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND sh -c "\"$1\" -9nc < \"$2\" > \"$3\""
            sh ${LUMVIK_GZIP} ${LUMVIK_PACKAGING_DIR}/debian/changelog ${LUMVIK_CHANGELOG_GZ}
    DEPENDS ${LUMVIK_PACKAGING_DIR}/debian/changelog
    VERBATIM)
  add_custom_target(lumvik_changelog ALL DEPENDS ${LUMVIK_CHANGELOG_GZ})
  install(FILES ${LUMVIK_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${LUMVIK_PACKAGE_NAME})
endif()
install(FILES ${LUMVIK_PACKAGING_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${LUMVIK_PACKAGE_NAME})

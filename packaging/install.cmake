# What `cmake --install` puts on the system: lumvik-cli always; with the window
# also lumvik-repair, its desktop entry and icon; the udev rule that lets the
# logged-in user open the unit's serial port.
include(GNUInstallDirs)

set(LUMVIK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# udev reads rules from /usr/lib/udev/rules.d (packaged software) and
# /etc/udev/rules.d (local additions), not from under /usr/local. With the
# default prefix /usr/local set this to /etc/udev/rules.d.
set(LUMVIK_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule for the unit's serial port goes (relative: below the install prefix)")

install(TARGETS lumvik-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${LUMVIK_PACKAGING_DIR}/60-lumvik.rules
        DESTINATION ${LUMVIK_UDEV_RULES_DIR})

if(TARGET lumvik-repair)
  install(TARGETS lumvik-repair RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${LUMVIK_PACKAGING_DIR}/lumvik-repair.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/window/resources/lumvik-repair.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

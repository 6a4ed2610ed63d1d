# The Debian package, made by CPack from what packaging/install.cmake
# installs: `scripts/package` builds it (a Release build with Debian's
# hardening flags); `cpack -G DEB` in any build tree makes one from that
# tree's programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LUMVIK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Lumvik Logger Repair developers")
set(CPACK_PACKAGE_CONTACT "Lumvik Logger Repair maintainers <maintainers@lumvik.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://lumvik.github.io/repair/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for the Lumvik GPS trip logger")
# The long description; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A Lumvik unit keeps a driving journal of trip records in serial flash and
talks over a USB serial port. With this tool one user and one unit at a time
can repair the trip log (check every trip, drop what fails and write back the
rest), erase it, restore an earlier log that an erase left in the flash, send
a full memory dump to the service server by FTP, export the journal as CSV,
GPX, GeoJSON or KML, view it in the journal window (the trips, a map and a
preview of what a repair would drop) and print it as an A4 PDF report. A
backup is stored before every write, and the last change can be undone.

The package holds the window lumvik-repair, the command-line tool lumvik-cli,
the virtual unit lumvik-sim for trying the tools without a unit, and a udev
rule that gives the logged-in user access to the unit's serial port.")

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link against decide the dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Tahoma's metric twin for the window's designed font, and its fallback;
# Qt's own texts (file dialog, context menus, Yes/No) in the window's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-dejavu-core, qt6-translations-l10n")
# postinst and postrm reload the udev rules; strict permissions make the
# scripts 0755 and the other control files 0644.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${LUMVIK_PACKAGING_DIR}/debian/postinst
    ${LUMVIK_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Packing follows a build (scripts/package, the package test): its install
# step need not first check every target of the tree again, which took
# longer than making the package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)

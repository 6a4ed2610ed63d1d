# The install files and the Debian package, checked by Debian's tools
# (label "packaging"). Each check is skipped when its tool is missing.
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_checks ${CMAKE_CURRENT_SOURCE_DIR}/packaging/checks.sh)

function(lumvik_add_packaging_test name)
  add_test(NAME packaging.${name} COMMAND ${ARGN})
  set_tests_properties(packaging.${name} PROPERTIES LABELS packaging SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()

lumvik_add_packaging_test(desktop_entry ${packaging_checks} desktop ${packaging_dir}/lumvik-repair.desktop)
lumvik_add_packaging_test(metainfo ${packaging_checks} metainfo
                          ${packaging_dir}/${LUMVIK_APPSTREAM_ID}.metainfo.xml)
lumvik_add_packaging_test(release_versions ${packaging_checks} versions ${PROJECT_VERSION}
                          ${packaging_dir}/${LUMVIK_APPSTREAM_ID}.metainfo.xml ${packaging_dir}/debian/changelog)
lumvik_add_packaging_test(bash_completion ${CMAKE_CURRENT_SOURCE_DIR}/packaging/completion_test.sh
                          ${packaging_dir}/bash-completion/lumvik-cli)

# What each program's --help gives is in its manual page (and lumvik-cli's
# in its completion): the pages and the completion keep up with the programs.
foreach(program lumvik-cli lumvik-sim lumvik-repair)
  if(TARGET ${program})
    set(completion "")
    if(program STREQUAL "lumvik-cli")
      set(completion ${packaging_dir}/bash-completion/lumvik-cli)
    endif()
    lumvik_add_packaging_test(help_documented.${program} ${packaging_checks} help $<TARGET_FILE:${program}>
                              ${packaging_dir}/man/${program}.1.scd ${completion})
  endif()
endforeach()

if(LUMVIK_MAN_FILES)
  foreach(page IN LISTS LUMVIK_MAN_FILES)
    get_filename_component(page_name ${page} NAME_WE)
    lumvik_add_packaging_test(man.${page_name} ${packaging_checks} man ${page})
  endforeach()
else()
  # No scdoc: the pages are not built, and their check says so.
  lumvik_add_packaging_test(man ${CMAKE_COMMAND} -E echo "skipped: scdoc is not installed")
  set_tests_properties(packaging.man PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: scdoc")
endif()

# The whole package needs the window's program and the manual pages. It is
# made once; lintian and the check of its contents then run side by side.
# Only when asked for (LUMVIK_PACKAGE_TESTS): packing and lintian are a
# quarter of the suite's processor time, and scripts/package, which CI runs,
# makes the package as it is shipped and checks it the same way.
if(NOT LUMVIK_PACKAGE_TESTS)
  # Nothing registered: the suite's summary stays free of a skipped test.
elseif(TARGET lumvik-repair AND LUMVIK_MAN_FILES)
  set(deb_out ${CMAKE_CURRENT_BINARY_DIR}/deb-check)
  lumvik_add_packaging_test(deb ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb_test.sh make ${PROJECT_BINARY_DIR} ${deb_out})
  set_tests_properties(packaging.deb PROPERTIES FIXTURES_SETUP deb_made)
  foreach(part lintian contents)
    lumvik_add_packaging_test(deb.${part} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb_test.sh ${part} ${deb_out}
                              ${PROJECT_VERSION})
    set_tests_properties(packaging.deb.${part} PROPERTIES FIXTURES_REQUIRED deb_made)
  endforeach()
  # The longest chain (package, then lintian): started first, so the rest
  # fill the other cores around it instead of waiting for it at the end.
  set_tests_properties(packaging.deb packaging.deb.lintian PROPERTIES COST 1000)
else()
  lumvik_add_packaging_test(deb ${CMAKE_COMMAND} -E echo "skipped: no package without the window and the manual pages")
  set_tests_properties(packaging.deb PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
endif()

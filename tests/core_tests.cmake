# The core layer: unit backups on disk, the message catalogue and regional formatting.
lumvik_add_gtest(core_backup_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/backup_test.cpp
  LIBS lumvik_core)

lumvik_add_gtest(core_catalogue_tests WHOLE
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/core/catalogue_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/core/locale_format_test.cpp
  LIBS lumvik_core)

# The output file of exports and reports: links, modes, owners, devices,
# temporary files of killed runs, closed folders.
lumvik_add_gtest(core_output_file_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/output_file_test.cpp
  LIBS lumvik_core)

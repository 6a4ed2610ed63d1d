# The core layer: unit backups on disk.
lumvik_add_gtest(core_backup_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/backup_test.cpp
  LIBS lumvik_core)

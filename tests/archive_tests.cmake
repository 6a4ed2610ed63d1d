# The journal archive: opening, trust, migrations, import, edits, history,
# seals, verify and its safety against a kill at any moment.
lumvik_add_gtest(archive_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/archive/archive_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/archive/archive_safety_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/archive/archive_logbook_test.cpp
  LIBS lumvik_journal_archive)
target_link_libraries(archive_test PRIVATE PkgConfig::SQLITE3)

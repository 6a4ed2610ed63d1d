# The journal shown and printed: the trip table, the repair preview and the
# PDF report.
lumvik_add_gtest(journal_view_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/journal/trip_table_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/journal/repair_preview_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/journal/date_input_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/journal/report_test.cpp
  LIBS lumvik_journal_view lumvik_sim lumvik_test_support)

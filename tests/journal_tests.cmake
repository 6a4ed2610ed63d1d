# The journal shown and printed: the trip table, the repair preview and the
# PDF report.
lumvik_add_gtest(journal_view_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/journal/trip_table_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/journal/repair_preview_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/journal/date_input_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/journal/report_test.cpp
  LIBS lumvik_journal_view lumvik_sim lumvik_test_support)

# The logbook on plain values: places, odometer, rates, the period's figures
# and the CSV.
lumvik_add_gtest(logbook_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/journal/logbook_test.cpp
  LIBS lumvik_logbook)

# The logbook report read back from its PDF.
lumvik_add_gtest(logbook_report_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/journal/logbook_report_test.cpp
  LIBS lumvik_journal_view)

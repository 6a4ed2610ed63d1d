# Trip record format, record times and the local date range.
lumvik_add_gtest(records_trip_record_tests WHOLE
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/records/trip_record_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/records/record_time_test.cpp
  LIBS lumvik_triplog)

lumvik_add_gtest(records_date_range_tests WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/records/date_range_test.cpp
  LIBS lumvik_journal)

# The fault matrix: every operation against every fault of the virtual unit.
lumvik_add_gtest(fault_matrix_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/faults/fault_matrix_test.cpp
  LIBS lumvik_triplog lumvik_upload lumvik_sim lumvik_test_support)

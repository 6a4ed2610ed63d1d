lumvik_add_gtest(link_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link/link_test.cpp
  LIBS lumvik_link)

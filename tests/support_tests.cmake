# The shared support: the in-process line the operation tests and the fault
# matrix run on, and the scaled serial port of the tests over a pseudo-terminal.
lumvik_add_gtest(support_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/support/in_process_unit_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/support/pty_port_test.cpp
  LIBS lumvik_test_support)

lumvik_add_gtest(device_protocol_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/device/framing_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/device/identity_test.cpp
  LIBS lumvik_device)

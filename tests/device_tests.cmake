lumvik_add_gtest(device_protocol_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/device/framing_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/device/identity_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/device/flash_index_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/device/commands_test.cpp
  LIBS lumvik_device)
lumvik_add_gtest(device_unit_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/device/eeprom_flash_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/device/connect_test.cpp
  LIBS lumvik_device lumvik_sim lumvik_test_support)

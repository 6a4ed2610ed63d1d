# The memory dump and its upload. The FTP tests run the server script in
# tests/upload/ with Debian's Python and its pyftpdlib.
set(LUMVIK_FTP_SERVER_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/upload/ftp_server.py)

lumvik_add_gtest(upload_unit_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upload/settings_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/upload/dump_name_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/upload/ftp_client_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/upload/upload_failure_test.cpp
  LIBS lumvik_upload)
target_compile_definitions(upload_unit_test PRIVATE LUMVIK_FTP_SERVER_SCRIPT="${LUMVIK_FTP_SERVER_SCRIPT}")

lumvik_add_gtest(upload_dump_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upload/memory_dump_test.cpp
  LIBS lumvik_upload lumvik_sim lumvik_test_support)
target_compile_definitions(upload_dump_test PRIVATE LUMVIK_FTP_SERVER_SCRIPT="${LUMVIK_FTP_SERVER_SCRIPT}")

# Service dumps read back from their files.
lumvik_add_gtest(service_dump_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upload/service_dump_test.cpp
  LIBS lumvik_upload lumvik_sim)

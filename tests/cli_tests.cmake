# lumvik-cli: argument parsing and the terminal user interface in-process,
# and the program as a whole process against the virtual unit.
lumvik_add_gtest(cli_unit_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_options_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_ui_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/cli/dump_info_test.cpp
  LIBS lumvik_cli)

lumvik_add_gtest(cli_process_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_process_test.cpp
  LIBS lumvik_triplog_ops lumvik_upload lumvik_sim lumvik_test_support lumvik_version)
target_compile_definitions(cli_process_test PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>")
add_dependencies(cli_process_test lumvik-cli)

# Interrupted and concurrent runs, undo: lumvik-cli as a process.
lumvik_add_gtest(cli_safety_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_safety_test.cpp
  LIBS lumvik_triplog_ops lumvik_sim lumvik_test_support)
target_compile_definitions(cli_safety_test PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>")
add_dependencies(cli_safety_test lumvik-cli)

# lumvik-cli: argument parsing and the terminal user interface in-process,
# and the program as a whole process against the virtual unit.
lumvik_add_gtest(cli_unit_test WHOLE
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_options_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_ui_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/cli/dump_info_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/cli/backup_listing_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_option_table_test.cpp
  LIBS lumvik_cli)
# The option table's test completes command lines with the shipped script.
target_compile_definitions(cli_unit_test PRIVATE
  LUMVIK_CLI_COMPLETION="${PROJECT_SOURCE_DIR}/packaging/bash-completion/lumvik-cli")

lumvik_add_gtest(cli_process_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_process_test.cpp
  LIBS lumvik_triplog lumvik_upload lumvik_sim lumvik_test_support lumvik_version)
target_compile_definitions(cli_process_test PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>")
add_dependencies(cli_process_test lumvik-cli)

# Interrupted and concurrent runs, undo: lumvik-cli as a process.
lumvik_add_gtest(cli_safety_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_safety_test.cpp
  LIBS lumvik_triplog lumvik_sim lumvik_test_support)
target_compile_definitions(cli_safety_test PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>")
add_dependencies(cli_safety_test lumvik-cli)

# Why a run failed, told on standard error (ports, traces, the service
# server, a unit behind --via-ftdi, lumvik-sim's faults), and the text to
# scramble read from standard input: lumvik-cli as a process.
lumvik_add_gtest(cli_reasons_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_reasons_test.cpp
  LIBS lumvik_triplog lumvik_upload lumvik_sim lumvik_test_support)
target_compile_definitions(cli_reasons_test PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>"
  LUMVIK_SIM_PROGRAM="$<TARGET_FILE:lumvik-sim>" LUMVIK_FTP_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/upload/ftp_server.py")
add_dependencies(cli_reasons_test lumvik-cli lumvik-sim)

# The printed journal from the command line (pdftotext reads it back).
lumvik_add_gtest(cli_report_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_report_test.cpp
  LIBS lumvik_triplog lumvik_sim lumvik_test_support)
target_compile_definitions(cli_report_test PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>")
add_dependencies(cli_report_test lumvik-cli)

# The files of export and report: links, modes, devices, a full device, a
# killed export, a stopped report, a folder that takes no new files.
lumvik_add_gtest(cli_output_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_output_test.cpp
  LIBS lumvik_triplog lumvik_sim lumvik_test_support)
target_compile_definitions(cli_output_test PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>")
add_dependencies(cli_output_test lumvik-cli)

# The journal archive from the command line: import, trips, set, history,
# seal, verify, and the reads that keep what they read.
lumvik_add_gtest(cli_journal_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_journal_test.cpp
  LIBS lumvik_triplog lumvik_sim lumvik_test_support)
target_compile_definitions(cli_journal_test PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>"
  LUMVIK_SIM_PROGRAM="$<TARGET_FILE:lumvik-sim>")
add_dependencies(cli_journal_test lumvik-cli lumvik-sim)

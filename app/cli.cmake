# lumvik-cli: the trip-log operations from a terminal. The parsing, the
# terminal user interface and the run live in a library the tests use too.
add_library(lumvik_cli STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cli_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_ui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_run.cpp
)
target_link_libraries(lumvik_cli PUBLIC lumvik_triplog_ops lumvik_upload)

add_executable(lumvik-cli ${CMAKE_CURRENT_LIST_DIR}/cli_main.cpp)
target_link_libraries(lumvik-cli PRIVATE lumvik_cli)

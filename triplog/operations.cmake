# The repair, erase and restore operations, on top of the operation prologue.
add_library(lumvik_triplog_ops STATIC
  ${CMAKE_CURRENT_LIST_DIR}/repair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/erase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore.cpp
)
target_link_libraries(lumvik_triplog_ops PUBLIC lumvik_shell)

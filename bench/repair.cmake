# bench-repair: the repair's sort and checks on the largest trip log.
add_executable(bench-repair ${CMAKE_CURRENT_LIST_DIR}/repair_bench.cpp)
target_link_libraries(bench-repair PRIVATE lumvik_triplog)

add_executable(bench-dump-read ${CMAKE_CURRENT_SOURCE_DIR}/dump_read.cpp)
target_link_libraries(bench-dump-read PRIVATE lumvik_device lumvik_sim Threads::Threads)

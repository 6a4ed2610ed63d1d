# bench-repair-backup: what the backup adds to a repair of the largest log.
add_executable(bench-repair-backup ${CMAKE_CURRENT_LIST_DIR}/repair_backup.cpp)
target_link_libraries(bench-repair-backup PRIVATE lumvik_triplog lumvik_sim)

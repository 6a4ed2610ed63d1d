# The virtual unit: engine frames, state helpers and files, the pseudo-terminal
# runner and the lumvik-sim program. `ctest -R sim` selects them.
add_executable(sim_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/virtual_unit_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/unit_state_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/pty_unit_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/fault_option_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/custom_speed.cpp)
target_link_libraries(sim_tests PRIVATE lumvik_sim GTest::gtest GTest::gtest_main Threads::Threads)
set_target_properties(sim_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
# The custom line speed needs the kernel's termios, which clashes with the C library's.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/sim/custom_speed.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_compile_definitions(sim_tests PRIVATE LUMVIK_SIM_PROGRAM="$<TARGET_FILE:lumvik-sim>")
add_dependencies(sim_tests lumvik-sim)
# One process for all cases: most take milliseconds, and a process each cost
# more than the cases.
add_test(NAME sim_tests COMMAND sim_tests)
set_tests_properties(sim_tests PROPERTIES TIMEOUT 300 COST 100)

# The virtual unit: engine frames, state helpers and files, the pseudo-terminal
# runner and the lumvik-sim program. `ctest -R sim` selects them.
add_executable(sim_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/virtual_unit_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/unit_state_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/pty_unit_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/fault_option_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/custom_speed.cpp)
target_link_libraries(sim_tests PRIVATE lumvik_sim GTest::gtest GTest::gtest_main Threads::Threads)
target_compile_definitions(sim_tests PRIVATE LUMVIK_SIM_PROGRAM="$<TARGET_FILE:lumvik-sim>")
add_dependencies(sim_tests lumvik-sim)
# One process for all cases: most take milliseconds, and a process each cost
# more than the cases.
add_test(NAME sim_tests COMMAND sim_tests)
set_tests_properties(sim_tests PROPERTIES TIMEOUT 300 COST 100)

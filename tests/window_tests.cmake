# The desktop window (QtTest, offscreen platform). The form and the bridge
# need no unit; the end-to-end cases run against the virtual unit on a
# pseudo-terminal, split so that CTest can run them side by side. Each test
# program keeps unit backups in a temporary XDG_DATA_HOME of its own (the
# shared support sets it), never in the user's home.
if(TARGET lumvik_window)
  add_library(lumvik_window_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/window/window_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/window_test_support.h)
  target_link_libraries(lumvik_window_test_support PUBLIC lumvik_window lumvik_sim Qt6::Test)
  target_precompile_headers(lumvik_window_test_support REUSE_FROM lumvik_window)

  foreach(name window_form_test window_repair_test window_questions_test window_safety_test window_dump_test
               window_finish_test window_journal_test window_journal_follow_test
               window_journal_map_test window_journal_archive_test window_journal_edit_test
               window_logbook_test)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/window/${name}.cpp)
    target_link_libraries(${name} PRIVATE lumvik_window_test_support)
    target_precompile_headers(${name} REUSE_FROM lumvik_window)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=sv_SE.UTF-8;TZ=Europe/Stockholm"
      TIMEOUT 300)
  endforeach()

  # The finish test runs the program itself for --help and --version.
  target_compile_definitions(window_finish_test PRIVATE LUMVIK_REPAIR_PATH="$<TARGET_FILE:lumvik-repair>")
  add_dependencies(window_finish_test lumvik-repair)

  # The journal map's projection and level of detail, and the speed
  # profile's layout: no window needed.
  lumvik_add_gtest(window_map_test WHOLE
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/web_mercator_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window/map_layout_test.cpp
    LIBS lumvik_window)

  # The repair and logbook tests also compare with what lumvik-cli prints.
  if(TARGET lumvik-cli)
    foreach(name window_repair_test window_logbook_test)
      target_compile_definitions(${name} PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>")
      add_dependencies(${name} lumvik-cli)
    endforeach()
  endif()
endif()

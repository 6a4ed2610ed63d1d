# bench-window-edit: the journal window's edits of the archive's fields, the
# class of 1,000 selected trips and one field of one trip (offscreen).
if(TARGET lumvik_window)
  add_executable(bench-window-edit ${CMAKE_CURRENT_LIST_DIR}/window_edit.cpp)
  target_link_libraries(bench-window-edit PRIVATE lumvik_window)
endif()

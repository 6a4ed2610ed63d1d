# The desktop window: the window pieces as a library (the window's tests link
# it) and the lumvik-repair program.
set(LUMVIK_WINDOW_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(lumvik_window STATIC
  ${LUMVIK_WINDOW_DIR}/main_window.cpp
  ${LUMVIK_WINDOW_DIR}/main_window.h
  ${LUMVIK_WINDOW_DIR}/main_window.ui
  ${LUMVIK_WINDOW_DIR}/window_anchors.cpp
  ${LUMVIK_WINDOW_DIR}/window_anchors.h
  ${LUMVIK_WINDOW_DIR}/window_bridge.cpp
  ${LUMVIK_WINDOW_DIR}/window_bridge.h
  ${LUMVIK_WINDOW_DIR}/window_setup.cpp
  ${LUMVIK_WINDOW_DIR}/window_setup.h
  ${LUMVIK_WINDOW_DIR}/window_style.cpp
  ${LUMVIK_WINDOW_DIR}/window_style.h
  ${LUMVIK_WINDOW_DIR}/resources/window_resources.qrc
)
target_link_libraries(lumvik_window PUBLIC lumvik_triplog_ops lumvik_upload lumvik_shell lumvik_link Qt6::Widgets Threads::Threads)

add_executable(lumvik-repair ${LUMVIK_WINDOW_DIR}/window_main.cpp)
target_link_libraries(lumvik-repair PRIVATE lumvik_window)

include(${PROJECT_SOURCE_DIR}/packaging/install.cmake)

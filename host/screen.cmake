# Screen, keyboard, colours, numbered settings and error recovery of the host, over two
# terminal backends (ncursesw and headless).
set(CURSES_NEED_WIDE TRUE)
set(CURSES_NEED_NCURSES TRUE)
find_package(Curses REQUIRED)

add_library(kalimor_screen STATIC
  ${CMAKE_CURRENT_LIST_DIR}/colour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cp437.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memoedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/get.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readmodal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/size_keeper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_curses.cpp)
target_link_libraries(kalimor_screen PUBLIC kalimor_host)
# Curses stays private: nothing above the backend sees it.
target_include_directories(kalimor_screen PRIVATE ${CURSES_INCLUDE_DIRS})
target_link_libraries(kalimor_screen PRIVATE ${CURSES_LIBRARIES})
add_library(Kalimor::screen ALIAS kalimor_screen)

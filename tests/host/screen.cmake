# Tests of the host's screen, colours, keyboard, settings, error recovery and terminal backend.
kalimor_test(host_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/colour_test.cpp ${CMAKE_CURRENT_LIST_DIR}/screen_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/keyboard_test.cpp ${CMAKE_CURRENT_LIST_DIR}/recover_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/memoedit_test.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/get_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/size_keeper_test.cpp
  LIBS kalimor_screen)

# Screen tests of the demo: headless runs of MAIN in-process, and the real direva.exe headless
# and under tmux.
kalimor_test(demo_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pages_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/edit_test.cpp
  LIBS direva_core)
target_include_directories(demo_screen_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests
                           ${CMAKE_CURRENT_LIST_DIR})

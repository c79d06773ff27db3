# Screen tests of the demo: headless runs of MAIN in-process, and the real direva.exe headless
# and under tmux.
kalimor_test(demo_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pages_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/edit_test.cpp
  LIBS direva_core)
target_include_directories(demo_screen_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests
                           ${CMAKE_CURRENT_LIST_DIR})

kalimor_test(direva_test SERIAL SOURCES ${CMAKE_CURRENT_LIST_DIR}/direva_test.cpp LIBS direva_core)
target_include_directories(direva_test PRIVATE ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(direva_test PRIVATE DIREVA_PATH="$<TARGET_FILE:direva.exe>"
                           KM5_PATH="$<TARGET_FILE:km5>" HOSTPROBE_PATH="$<TARGET_FILE:hostprobe>")
add_dependencies(direva_test direva.exe km5 hostprobe)

kalimor_test(nonregular_sources_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/nonregular_sources_test.cpp
             LIBS kalimor_host)
target_include_directories(nonregular_sources_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(nonregular_sources_test PRIVATE DIREVA_PATH="$<TARGET_FILE:direva.exe>"
                           KM5_PATH="$<TARGET_FILE:km5>")
add_dependencies(nonregular_sources_test direva.exe km5)

# Installs the libraries, their headers, km5 and a package configuration for find_package(Kalimor).
include(CMakePackageConfigHelpers)

set(kalimor_libraries)
foreach(lib kalimor_host kalimor_settings kalimor_brander kalimor_screen kalimor_toolkit)
  if(TARGET ${lib})
    list(APPEND kalimor_libraries ${lib})
    string(REPLACE "kalimor_" "" short ${lib})
    set_target_properties(${lib} PROPERTIES EXPORT_NAME ${short})
  endif()
endforeach()
install(TARGETS ${kalimor_libraries} EXPORT KalimorTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kalimor)
foreach(dir host settings brander toolkit)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kalimor/${dir}
    FILES_MATCHING PATTERN "*.h")
endforeach()
install(EXPORT KalimorTargets NAMESPACE Kalimor:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kalimor)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KalimorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KalimorConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kalimor)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KalimorConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KalimorConfig.cmake ${PROJECT_BINARY_DIR}/KalimorConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kalimor)

# Installs km5, direva.exe, the public libraries and headers, the man pages, km5's bash
# completion, the pkg-config files and a relocatable CMake package with the components settings
# and screen. debian/ splits the result into the Debian packages (scripts/package).
include(CMakePackageConfigHelpers)
set(kalimor_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Kalimor)
set(kalimor_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kalimor)

install(TARGETS kalimor_shared kalimor_block_static kalimor_static kalimor_settings_public
  EXPORT KalimorSettingsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Loaded at run time by its soname alone (ctypes and the like): no link name, no CMake target.
install(TARGETS kalimor_ffi LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
install(TARGETS kalimor_screen_static kalimor_screen_public
  EXPORT KalimorScreenTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kalimor DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT KalimorSettingsTargets NAMESPACE Kalimor:: DESTINATION ${kalimor_cmake_dir})
install(EXPORT KalimorScreenTargets NAMESPACE Kalimor:: DESTINATION ${kalimor_cmake_dir})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KalimorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KalimorConfig.cmake INSTALL_DESTINATION ${kalimor_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KalimorConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KalimorConfig.cmake ${PROJECT_BINARY_DIR}/KalimorConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/KalimorScreenConfig.cmake DESTINATION ${kalimor_cmake_dir})

# pkg-config files find their prefix from where they stand, so an unpacked tree works as is.
file(RELATIVE_PATH kalimor_pc_prefix /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
foreach(pc kalimor kalimor-screen)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/doc/km5.1 ${PROJECT_SOURCE_DIR}/doc/direva.exe.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/kalimor.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(FILES ${PROJECT_SOURCE_DIR}/tools/km5.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME km5)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${kalimor_doc_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${kalimor_doc_dir}/examples)

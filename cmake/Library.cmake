# The libraries that other programs link, made of the objects of the in-tree libraries:
# libkalimor (file layer, host core, settings, brander and the public interfaces), static and
# shared, and libkalimor_screen (screen, keyboard, form editor, viewer and toolkit), static only:
# it has no documented interface, so a shared copy would either export the run time's internals
# or nothing.
#
# The settings block must stand in the program's own executable, where the brander finds it, so
# the shared libkalimor leaves it out: libkalimor_block.a holds it, and Kalimor::settings (and
# kalimor.pc) link it into the program, with --undefined so that the archive member is taken.
#
# The shared libraries export the documented interface alone (KALIMOR_API, cmake/kalimor.map),
# checked against the baseline in abi/. Their soname changes only with an incompatible change of
# that interface, on purpose: KALIMOR_SOVERSION, the package names in debian/ and the baseline.
set(KALIMOR_SOVERSION 5)
set(kalimor_core_objects $<TARGET_OBJECTS:kalimor_file> $<TARGET_OBJECTS:kalimor_host>
    $<TARGET_OBJECTS:kalimor_settings> $<TARGET_OBJECTS:kalimor_brander>)
set(kalimor_screen_objects $<TARGET_OBJECTS:kalimor_screen> $<TARGET_OBJECTS:kalimor_toolkit>)

# Curses by a name of our own, so that the exported link interface of the static screen library
# names no absolute path; the screen component's config defines the same target.
set(CURSES_NEED_WIDE TRUE)
set(CURSES_NEED_NCURSES TRUE)
find_package(Curses REQUIRED)
add_library(Kalimor::curses INTERFACE IMPORTED GLOBAL)
set_target_properties(Kalimor::curses PROPERTIES INTERFACE_LINK_LIBRARIES "${CURSES_LIBRARIES}")

# kalimor_public_library(TARGET TYPE OUTPUT EXPORT OBJECTS...)
function(kalimor_public_library target type output export)
  add_library(${target} ${type} ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output} EXPORT_NAME ${export}
    ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  target_include_directories(${target} INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} INTERFACE cxx_std_20)
  if(type STREQUAL "SHARED")
    set_target_properties(${target} PROPERTIES SOVERSION ${KALIMOR_SOVERSION}
      VERSION ${KALIMOR_SOVERSION}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
      LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/kalimor.map)
    target_link_options(${target} PRIVATE LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/kalimor.map
      LINKER:--no-undefined-version)
  endif()
endfunction()

# The public entry points reference the registration objects themselves, so a static link keeps
# them without the --undefined options the in-tree libraries carry; a shared one keeps every object.
kalimor_public_library(kalimor_shared SHARED kalimor shared_library ${kalimor_core_objects})
kalimor_public_library(kalimor_block_static STATIC kalimor_block block $<TARGET_OBJECTS:kalimor_block>)
kalimor_public_library(kalimor_static STATIC kalimor settings_static ${kalimor_core_objects}
  $<TARGET_OBJECTS:kalimor_block>)
# The archive's objects are C++: a program linked by the C driver (a project of C alone) needs
# the C++ run time named, which the C++ driver brings by itself.
target_link_libraries(kalimor_static INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:stdc++;m>")
# For a foreign-function interface (a program loads the library at run time, as Python's ctypes
# does), one shared library that carries its own block: branding that file gives such programs
# their settings.
kalimor_public_library(kalimor_ffi SHARED kalimor_ffi ffi ${kalimor_core_objects}
  $<TARGET_OBJECTS:kalimor_block>)
target_link_options(kalimor_ffi PRIVATE LINKER:--no-undefined)
kalimor_public_library(kalimor_screen_static STATIC kalimor_screen screen_static ${kalimor_screen_objects})

# What a program links: the shared library, and the block in its own executable.
add_library(kalimor_settings_public INTERFACE)
set_target_properties(kalimor_settings_public PROPERTIES EXPORT_NAME settings)
target_link_libraries(kalimor_settings_public INTERFACE kalimor_block_static kalimor_shared)
target_link_options(kalimor_settings_public INTERFACE "LINKER:--undefined=kalimor_reference_block")
# Kalimor::screen keeps its name for the programs that use it; it is the static library.
add_library(kalimor_screen_public INTERFACE)
set_target_properties(kalimor_screen_public PROPERTIES EXPORT_NAME screen)
target_link_libraries(kalimor_screen_public INTERFACE kalimor_screen_static)

target_link_libraries(kalimor_screen_static PUBLIC kalimor_static PRIVATE Kalimor::curses)

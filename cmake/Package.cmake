# cpack -G DEB: one Debian package with km5, the libraries, headers, man pages, pkg-config files
# and the CMake package (scripts/package builds it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalimor)
set(CPACK_PACKAGE_VENDOR "the Kalimor developers")
set(CPACK_PACKAGE_CONTACT "the Kalimor developers <kalimor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "settings library for Clipper 5.2 programs, with its brander")
set(CPACK_PACKAGE_DESCRIPTION "Kalimor keeps a program's start-up settings in a block inside its
own executable, fills them at start from the branded values, configuration files, a user log,
an environment variable and the command line, and brands new values into executables. This
package holds the km5 tool, the C and C++ libraries (static and shared), their headers, man
pages, pkg-config files and a CMake package.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The screen component's CMake config and pkg-config file need the curses headers and links.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libncurses-dev, pkg-config, cmake")
include(CPack)

# The Debian package: cpack -G DEB in a build of the package-amd64 or
# package-arm64 preset makes dissabbiatore_VERSION_ARCH.deb. Its Depends is
# the C library version the program needs, read from the program's symbol
# versions when the package is made (cmake/debian_depends.cmake); the
# presets link the C++ runtime into the program, so that the C library is
# all it needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dissabbiatore)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The dissabbiatore authors <dissabbiatore@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check of an ideal longitudinal grit chamber")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "dissabbiatore checks the design of an ideal longitudinal grit chamber, a
channel in which sand settles out of the incoming water, by the elementary
method, for hydraulic and sanitary engineers. Its dialogue is in Italian:
the inflow and the velocity the section must guarantee, the section's width
and height, the particle's diameter and specific weight; then the
iteration of the drag coefficient, the settling velocities and times, and
the length of the chamber.
.
It runs at the terminal with its own line editor, or unattended on
redirected streams, and can keep a report of the dialogue. Every formula is
evaluated in the x87 80-bit extended format, with the same digits on every
platform.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DISSABBIATORE_PROGRAM ${PROJECT_BINARY_DIR}/dissabbiatore)
set(CPACK_DISSABBIATORE_OBJDUMP ${CMAKE_OBJDUMP})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/debian_depends.cmake)
include(CPack)

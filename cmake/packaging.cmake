# `cpack` in a build tree: a Debian package on Linux, a .zip with
# kronvar.exe for Windows.
set(CPACK_PACKAGE_NAME kronvar)
set(CPACK_PACKAGE_VENDOR "The KRONVAR developers")
set(CPACK_PACKAGE_CONTACT "The KRONVAR developers <kronvar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "KRONVAR reads the local date and time once and writes a command script whose SET lines give the date and time in the forms the options ask for. The package also holds the calendar library that computes them, with its header and CMake package.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_PACKAGE_FILE_NAME "kronvar-${PROJECT_VERSION}")

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "kronvar-${PROJECT_VERSION}-windows-x86_64")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # The program is linked statically; the library is a static archive.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
endif()

include(CPack)

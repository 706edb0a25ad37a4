# What `cmake --install` puts where: the program and its manual page, and
# the calendar library with its header and a CMake package, so that another
# project can `find_package(kronvar)` and link `kronvar::calendar`.
include(CMakePackageConfigHelpers)

if(WIN32)
    # Windows: kronvar.exe and the README side by side, nothing else.
    install(TARGETS kronvar RUNTIME DESTINATION . COMPONENT program)
    install(FILES README.md DESTINATION . COMPONENT program)
    return()
endif()
install(TARGETS kronvar RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
install(FILES man/kronvar.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)

set(kronvar_cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/kronvar")
install(TARGETS kronvar_calendar EXPORT kronvarTargets
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
    INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY src/calendar/kronvar DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development)
install(EXPORT kronvarTargets NAMESPACE kronvar:: DESTINATION "${kronvar_cmake_dir}" COMPONENT development)

configure_package_config_file(cmake/kronvarConfig.cmake.in
    "${PROJECT_BINARY_DIR}/kronvarConfig.cmake" INSTALL_DESTINATION "${kronvar_cmake_dir}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/kronvarConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/kronvarConfig.cmake" "${PROJECT_BINARY_DIR}/kronvarConfigVersion.cmake"
    DESTINATION "${kronvar_cmake_dir}" COMPONENT development)

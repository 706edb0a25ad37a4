# SPDX-License-Identifier: MIT
# What `cmake --install` puts where for the calendar library: the component
# `development` (the static library, its header, a CMake package and a
# pkg-config file, so that another project can link `kronvar::calendar`).
# Added where KRONVAR_INSTALL is on, as it is when this is the top level.
include(CMakePackageConfigHelpers)

set(kronvar_cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/kronvar")
install(TARGETS kronvar_calendar EXPORT kronvarTargets
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
install(DIRECTORY src/calendar/kronvar DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development)
install(EXPORT kronvarTargets NAMESPACE kronvar:: DESTINATION "${kronvar_cmake_dir}" COMPONENT development)

# The same package for a build tree, so that find_package(kronvar) works
# against it before anything is installed.
export(EXPORT kronvarTargets NAMESPACE kronvar:: FILE "${PROJECT_BINARY_DIR}/kronvarTargets.cmake")
configure_package_config_file(cmake/kronvarConfig.cmake.in
    "${PROJECT_BINARY_DIR}/kronvarConfig.cmake" INSTALL_DESTINATION "${kronvar_cmake_dir}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/kronvarConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/kronvarConfig.cmake" "${PROJECT_BINARY_DIR}/kronvarConfigVersion.cmake"
    DESTINATION "${kronvar_cmake_dir}" COMPONENT development)

# pkg-config, with paths relative to the file itself, so that an installed
# tree and an unpacked package can both be moved.
set(kronvar_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH KRONVAR_PC_TO_PREFIX "/prefix/${kronvar_pc_dir}" "/prefix")
string(REGEX REPLACE "/$" "" KRONVAR_PC_TO_PREFIX "${KRONVAR_PC_TO_PREFIX}")
configure_file(cmake/kronvar-calendar.pc.in "${PROJECT_BINARY_DIR}/kronvar-calendar.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/kronvar-calendar.pc" DESTINATION "${kronvar_pc_dir}" COMPONENT development)

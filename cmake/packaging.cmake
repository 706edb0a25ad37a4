# SPDX-License-Identifier: MIT
# `cpack` in a build tree: two Debian packages on Linux, kronvar (the
# program) and libkronvar-dev (the calendar library), and on Windows a .zip
# with kronvar.exe and its documents.
set(KRONVAR_MAINTAINER "The KRONVAR authors <kronvar@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages and their changelog")

set(CPACK_PACKAGE_NAME kronvar)
set(CPACK_PACKAGE_VENDOR "The KRONVAR authors")
set(CPACK_PACKAGE_CONTACT "${KRONVAR_MAINTAINER}")
# Empty, so that CPack puts no common synopsis before the first line of each
# component's description, which is that package's own synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "kronvar-${PROJECT_VERSION}-windows-x86_64")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # README.txt (the guide for cmd users, CR LF) and kronvar.html, the
    # manual for Windows (from the manual page's source) made into HTML by mandoc.
    find_program(KRONVAR_MANDOC mandoc REQUIRED)
    set(docs "${PROJECT_BINARY_DIR}/windows-docs")
    add_custom_command(OUTPUT "${docs}/README.txt" "${docs}/kronvar.html" "${docs}/LICENSE.txt"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${docs}"
        COMMAND sh "${PROJECT_SOURCE_DIR}/cmake/windows-docs.sh" "${KRONVAR_MANDOC}" "${KRONVAR_WINDOWS_MANUAL}"
                "${KRONVAR_GUIDE}" "${PROJECT_SOURCE_DIR}/LICENSE" "${docs}"
        DEPENDS "${KRONVAR_WINDOWS_MANUAL}" "${KRONVAR_GUIDE}" "${PROJECT_SOURCE_DIR}/LICENSE"
                "${PROJECT_SOURCE_DIR}/cmake/windows-docs.sh"
        COMMENT "Rendering the manual and the licence for the Windows package")
    add_custom_target(kronvar_windows_docs ALL DEPENDS "${docs}/README.txt" "${docs}/kronvar.html" "${docs}/LICENSE.txt")
    include(CPack)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first packaging of this upstream version: 1.3-1. The first line of
# each description below is the package's synopsis.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KRONVAR_MAINTAINER}")
# The program is linked statically and the library is a static archive.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kronvar)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "Writes a script that sets the date and time as variables
KRONVAR reads the local date and time once and writes a command script
whose SET lines give the date and time in the forms the options ask for:
a date string in ten layouts, month and weekday names, weekday and
day-of-year numbers, hour, minute, seconds and AM/PM.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkronvar-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Calendar library of KRONVAR: dates across the reform of 1582
kronvar::Date counts days from 1 January of year 1 through the Julian
calendar, the reform of October 1582 and the Gregorian calendar, with date
arithmetic, week numbers, Easter, and conversions to std::chrono::sys_days
and Julian Day Numbers. This package holds the headers, the static library,
a CMake package and a pkg-config file; kronvar/date_fmt.h, for programs
that use the fmt library, formats dates in fmt's format strings.")
# kronvar/date_fmt.h alone needs fmt's headers.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS libfmt-dev)

# What every Debian package carries in its own documents folder, the
# machine-readable copyright and a compressed changelog, and lintian's
# overrides: components of their own (program_debian, development_debian),
# outside a plain `cmake --install` and `--component program`, and grouped
# with their package's component so that each package holds both.
set(CPACK_COMPONENTS_ALL program program_debian development development_debian)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
configure_file(cmake/debian/changelog.in "${PROJECT_BINARY_DIR}/debian/changelog.Debian" @ONLY)
kronvar_gzip(kronvar_debian_changelog "${PROJECT_BINARY_DIR}/debian/changelog.Debian"
    "${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz")
foreach(pair "program;kronvar" "development;libkronvar-dev")
    list(GET pair 0 component)
    list(GET pair 1 package)
    string(TOUPPER ${component} upper)
    set(CPACK_COMPONENT_${upper}_GROUP ${component})
    set(CPACK_COMPONENT_${upper}_DEBIAN_GROUP ${component})
    install(FILES cmake/debian/copyright "${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component}_debian EXCLUDE_FROM_ALL)
    install(FILES cmake/debian/${package}.lintian-overrides DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
        RENAME ${package} COMPONENT ${component}_debian EXCLUDE_FROM_ALL)
endforeach()

include(CPack)

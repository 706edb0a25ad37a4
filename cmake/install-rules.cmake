# SPDX-License-Identifier: MIT
# What `cmake --install` puts where for the program: the component
# `program` (kronvar, its manual page and documents). The library's rules,
# the component `development`, are in install-library.cmake. Each is one of
# the two Debian packages, whose Debian-only files packaging.cmake adds.

if(WIN32)
    # Windows: kronvar.exe with its documents side by side, for the .zip.
    install(TARGETS kronvar RUNTIME DESTINATION . COMPONENT program)
    install(FILES man/example.cmd DESTINATION . COMPONENT program)
    install(FILES "${PROJECT_BINARY_DIR}/windows-docs/README.txt" "${PROJECT_BINARY_DIR}/windows-docs/kronvar.html"
        "${PROJECT_BINARY_DIR}/windows-docs/LICENSE.txt" DESTINATION . COMPONENT program)
    return()
endif()

install(TARGETS kronvar RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
install(FILES "${PROJECT_BINARY_DIR}/man/kronvar.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT program)


# SPDX-License-Identifier: MIT
# The project's warnings go on its own targets, so that the CXXFLAGS and
# CMAKE_CXX_FLAGS a packager gives (hardening flags, say) still apply.
# CMAKE_COMPILE_WARNING_AS_ERROR (set by the presets under CI) makes them
# errors.
function(kronvar_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
endfunction()

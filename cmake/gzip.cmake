# SPDX-License-Identifier: MIT
# kronvar_gzip(target input output): a target of the default build that makes
# `output`, `input` compressed as Debian wants it: the best compression, and
# no name or time stamp inside, so that the same input gives the same bytes.
function(kronvar_gzip target input output)
    add_custom_command(OUTPUT "${output}"
        COMMAND gzip -9n -c "${input}" > "${output}"
        DEPENDS "${input}"
        COMMENT "Compressing ${input}")
    add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()

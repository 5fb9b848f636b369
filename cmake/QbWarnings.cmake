# Warnings for our own targets; -Werror unless QB_WERROR is off.
function(qb_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter
        -Wnon-virtual-dtor -Woverloaded-virtual $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
    if(QB_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

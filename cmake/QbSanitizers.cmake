# Sanitizer builds go to their own build folders (scripts/test --sanitize, --tsan).
if(QB_SANITIZERS)
    string(REPLACE ";" "," _qb_san "${QB_SANITIZERS}")
    add_compile_options(-fsanitize=${_qb_san} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${_qb_san})
    if("undefined" IN_LIST QB_SANITIZERS)
        add_compile_options(-fno-sanitize-recover=undefined -fno-sanitize=vptr)
    endif()
endif()

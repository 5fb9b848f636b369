# The built program's command line without a display: help, the version, and the refusal to
# start. It needs no X server, so it runs with the offscreen tests.
if(TARGET quillbox-plus)
    qb_add_test(tst_commandline SOURCES tst_commandline.cpp LIBS QuillboxPlus_objects)
    target_compile_definitions(tst_commandline PRIVATE
        QB_PROGRAM="$<TARGET_FILE:quillbox-plus>" QB_VERSION="${PROJECT_VERSION}")
    add_dependencies(tst_commandline quillbox-plus)
endif()

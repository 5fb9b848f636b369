# The built program end to end on an X server with a window manager and a tray, driven from
# outside with xdotool, on a bus and in a home of the test's own.
if(TARGET quillbox-plus)
    qb_add_test(tst_programontray SOURCES tst_programontray.cpp LIBS QuillboxPlus_objects
        LABELS xvfb tray)
    target_compile_definitions(tst_programontray PRIVATE
        QB_PROGRAM="$<TARGET_FILE:quillbox-plus>"
        QB_DEFAULT_PREFERENCES="${PROJECT_SOURCE_DIR}/resources/QuillboxDefaultPreferences.plist")
    add_dependencies(tst_programontray quillbox-plus)
endif()

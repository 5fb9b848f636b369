# The built program end to end on an X server with a window manager and a tray, driven from
# outside with xdotool, on a bus and in a home of the test's own.
if(TARGET quillbox-plus)
    qb_add_test(tst_programontray SOURCES tst_programontray.cpp ProgramDriver.h
        ${PROJECT_SOURCE_DIR}/tests/support/AccessibleMenus.h
        LIBS QuillboxPlus_objects LABELS xvfb tray)
    target_compile_definitions(tst_programontray PRIVATE
        QB_PROGRAM="$<TARGET_FILE:quillbox-plus>"
        QB_DEFAULT_PREFERENCES="${PROJECT_SOURCE_DIR}/resources/QuillboxDefaultPreferences.plist")
    add_dependencies(tst_programontray quillbox-plus)

    # Not a test: screenshots of the program to look at (see the file's first lines).
    add_executable(program_screenshot program_screenshot.cpp ProgramDriver.h
        ${PROJECT_SOURCE_DIR}/tests/support/AccessibleMenus.h)
    qb_test_settings(program_screenshot QuillboxPlus_objects)
    target_compile_definitions(program_screenshot PRIVATE
        QB_PROGRAM="$<TARGET_FILE:quillbox-plus>")
    add_dependencies(program_screenshot quillbox-plus)
endif()

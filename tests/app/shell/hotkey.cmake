# The kit's hot-key centre behind the application delegate's interface.
qb_add_test(tst_globalhotkeycenter SOURCES tst_globalhotkeycenter.cpp
    ${PROJECT_SOURCE_DIR}/tests/kits/hotkey/FakeHotKeyService.h LIBS QuillboxPlus_objects)
# The program's own hot key from the settings, pressed with xdotool on an X server with a tray.
if(TARGET quillbox-plus)
    qb_add_test(tst_programhotkey SOURCES tst_programhotkey.cpp ProgramDriver.h
        ${PROJECT_SOURCE_DIR}/tests/support/AccessibleMenus.h
        LIBS QuillboxPlus_objects LABELS xvfb tray)
    target_compile_definitions(tst_programhotkey PRIVATE QB_PROGRAM="$<TARGET_FILE:quillbox-plus>")
    add_dependencies(tst_programhotkey quillbox-plus)
endif()

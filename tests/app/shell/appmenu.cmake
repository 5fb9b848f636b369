# The application's menu commands and their keys per window, launch at login, the plug-in toggler
# and the permission for alias folders.
qb_add_test(tst_lhplugintoggler SOURCES tst_lhplugintoggler.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_rvlaunchatlogintoggler SOURCES tst_rvlaunchatlogintoggler.cpp
    LIBS QuillboxPlus_objects PkgConfig::GIO)
# GLib's headers come with -pthread, which the tests' precompiled header was made without.
set_target_properties(tst_rvlaunchatlogintoggler PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
qb_add_test(tst_qbapplicationmenubar SOURCES tst_qbapplicationmenubar.cpp MenuBarTestWindows.h
    LIBS QuillboxPlus_objects)
qb_add_test(tst_aliasfolderpermission SOURCES tst_aliasfolderpermission.cpp
    LIBS QuillboxPlus_objects)
# Keys typed with xdotool into windows the window manager focused.
qb_add_test(tst_qbapplicationmenubar_x11
    SOURCES tst_qbapplicationmenubar_x11.cpp MenuBarTestWindows.h
    LIBS QuillboxPlus_objects LABELS xvfb tray)

# Not a test: pictures of the tray icon's menu and a window's menu bar, to look at.
if(TARGET quillbox-plus)
    add_executable(appmenu_screenshot appmenu_screenshot.cpp ProgramDriver.h
        ${PROJECT_SOURCE_DIR}/tests/support/AccessibleMenus.h)
    qb_test_settings(appmenu_screenshot QuillboxPlus_objects)
    target_compile_definitions(appmenu_screenshot PRIVATE
        QB_PROGRAM="$<TARGET_FILE:quillbox-plus>")
    add_dependencies(appmenu_screenshot quillbox-plus)
endif()

# The drawer: its frames and states, its window's edge resizing, and the popover with the drawer.
qb_add_test(tst_lhdrawer SOURCES tst_lhdrawer.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_lhdrawerwindow SOURCES tst_lhdrawerwindow.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_rvpopoverlhdrawer SOURCES tst_rvpopoverlhdrawer.cpp LIBS QuillboxPlus_objects)
# Needs a window manager and a panel: real drags with xdotool.
qb_add_test(tst_drawerontray SOURCES tst_drawerontray.cpp LIBS QuillboxPlus_objects
    LABELS xvfb tray)
# Not a test: screenshots of the popover with its drawer to look at (see the file's first lines).
add_executable(drawer_screenshot drawer_screenshot.cpp)
qb_test_settings(drawer_screenshot QuillboxPlus_objects)

# The popover: its window, its callout and its rules for the sidebar drawer.
qb_add_test(tst_rvpopoverwindow SOURCES tst_rvpopoverwindow.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_rvpopover SOURCES tst_rvpopover.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_rvpopoverdrawer SOURCES tst_rvpopoverdrawer.cpp LIBS QuillboxPlus_objects)
# Needs an X server: the compositing manager's selection.
qb_add_test(tst_compositing SOURCES tst_compositing.cpp LIBS QuillboxPlus_objects PkgConfig::XCB
    LABELS xvfb)
# Needs a window manager and a panel.
qb_add_test(tst_popoverontray SOURCES tst_popoverontray.cpp LIBS QuillboxPlus_objects
    LABELS xvfb tray)
# Not a test: screenshots of the popover to look at (see the file's first lines).
add_executable(popover_screenshot popover_screenshot.cpp)
qb_test_settings(popover_screenshot QuillboxPlus_objects)

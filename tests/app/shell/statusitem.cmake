# The status item, its drop target, the synchronizer that keeps the popover under it, the
# full-screen desktop detector and the desktop's spaces.

# Not a test: pictures of the status item under an X server, to look at.
add_executable(statusitem_screenshot statusitem_screenshot.cpp)
qb_test_settings(statusitem_screenshot QuillboxPlus_objects)

qb_add_test(tst_qbstatusbarbutton SOURCES tst_qbstatusbarbutton.cpp StatusItemTestSupport.h
    LIBS QuillboxPlus_objects)
qb_add_test(tst_qbpopovermenubaritempositionsynchronizer
    SOURCES tst_qbpopovermenubaritempositionsynchronizer.cpp StatusItemTestSupport.h
    LIBS QuillboxPlus_objects)
qb_add_test(tst_qbstatusitem SOURCES tst_qbstatusitem.cpp StatusItemTestSupport.h
    LIBS QuillboxPlus_objects)
qb_add_test(tst_qbpcurrentspacefullscreenappdetector
    SOURCES tst_qbpcurrentspacefullscreenappdetector.cpp StatusItemTestSupport.h
    LIBS QuillboxPlus_objects)

# Under an X server: desktops and full screen need a window manager (openbox), the tray icon a
# tray (trayer); scripts/xvfb-run --tray starts both. The fallback button needs an X server
# without a tray.
qb_add_test(tst_desktopspaces SOURCES tst_desktopspaces.cpp StatusItemTestSupport.h
    LIBS QuillboxPlus_objects LABELS xvfb tray)
qb_add_test(tst_qbtraystatusitem SOURCES tst_qbtraystatusitem.cpp StatusItemTestSupport.h
    LIBS QuillboxPlus_objects LABELS xvfb tray)
qb_add_test(tst_qbfallbackstatusitem_x11 SOURCES tst_qbfallbackstatusitem_x11.cpp
    StatusItemTestSupport.h LIBS QuillboxPlus_objects LABELS xvfb)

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

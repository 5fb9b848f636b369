# The program's services, its document-creator links and its screenshots.
# The services on a bus of their own (dbus-run-session), with the real move service.
qb_add_test(tst_qbservices SOURCES tst_qbservices.cpp ServicesFixtures.h
    LIBS QuillboxPlus_objects LABELS dbus)
# It stands in for the desktop portal on the shared session bus for a while.
set_tests_properties(tst_qbservices PROPERTIES RESOURCE_LOCK session-portal)
qb_add_test(tst_qbpcustomurlschemehandler SOURCES tst_qbpcustomurlschemehandler.cpp
    ServicesFixtures.h LIBS QuillboxPlus_objects)
# The interactive capture's overlay needs a real X server and a window manager.
qb_add_test(tst_qbscreencapture_x11 SOURCES tst_qbscreencapture_x11.cpp ServicesFixtures.h
    LIBS QuillboxPlus_objects LABELS xvfb tray)
# Not a test: screenshots of the services' alert, a link's save dialog and the capture overlay
# to look at (see the file's first lines).
add_executable(services_screenshot services_screenshot.cpp ServicesFixtures.h)
qb_test_settings(services_screenshot QuillboxPlus_objects)
# The program itself, on a bus of its own.
if(TARGET quillbox-plus)
    # A link is also handed over through GIO, as desktops do.
    qb_add_test(tst_servicesprogram SOURCES tst_servicesprogram.cpp
        LIBS QuillboxPlus_objects PkgConfig::GIO LABELS dbus)
    set_target_properties(tst_servicesprogram PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
    target_compile_definitions(tst_servicesprogram PRIVATE
        QB_PROGRAM="$<TARGET_FILE:quillbox-plus>")
    add_dependencies(tst_servicesprogram quillbox-plus)
endif()
# The popover's controller as the services' provider, over the real tabbed content.
qb_add_test(tst_qbpopovercontrollerservices SOURCES tst_qbpopovercontrollerservices.cpp
    ServicesFixtures.h LIBS QuillboxPlus_objects)

# The program's start-up: the application delegate and its partners, quitting, the desktop entry
# and the single instance on the session bus.
qb_add_test(tst_appdelegate SOURCES tst_appdelegate.cpp LIBS QuillboxPlus_objects)
qb_add_test(tst_applicationterminator SOURCES tst_applicationterminator.cpp
    LIBS QuillboxPlus_objects)
qb_add_test(tst_standinpopovercontroller SOURCES tst_standinpopovercontroller.cpp
    LIBS QuillboxPlus_objects)

# Launches through GIO, as desktops do, and installs the entry with cmake --install.
qb_add_test(tst_desktopentry SOURCES tst_desktopentry.cpp LIBS QuillboxPlus_objects PkgConfig::GIO)
target_compile_definitions(tst_desktopentry PRIVATE
    QB_CMAKE_COMMAND="${CMAKE_COMMAND}" QB_BUILD_DIR="${CMAKE_BINARY_DIR}")
# GLib's headers come with -pthread, which the tests' precompiled header was made without.
set_target_properties(tst_desktopentry PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)

qb_add_test(tst_applicationservice SOURCES tst_applicationservice.cpp LIBS QuillboxPlus_objects
    LABELS dbus)

# The running instance's lock, which lets a start skip asking the bus.
qb_add_test(tst_instancelock SOURCES tst_instancelock.cpp LIBS QuillboxPlus_objects)

# Runs the program itself on a bus of its own.
if(TARGET quillbox-plus)
    qb_add_test(tst_singleinstance SOURCES tst_singleinstance.cpp LIBS QuillboxPlus_objects
        LABELS dbus)
    target_compile_definitions(tst_singleinstance PRIVATE
        QB_PROGRAM="$<TARGET_FILE:quillbox-plus>")
    add_dependencies(tst_singleinstance quillbox-plus)
endif()
# The popover's controller over the tabbed content.
qb_add_test(tst_qbpopovercontroller SOURCES tst_qbpopovercontroller.cpp LIBS QuillboxPlus_objects)
# A settings file kept aside as damaged is told once.
qb_add_test(tst_settingskeptaside SOURCES tst_settingskeptaside.cpp LIBS QuillboxPlus_objects)

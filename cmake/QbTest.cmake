# qb_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>]
#             [LAUNCHER <command...>])
# One Qt Test executable per class or close group. Tests labelled "xvfb" get a real X server
# from scripts/test; every other test runs on the offscreen platform. "dbus" tests run under
# dbus-run-session, "tray" tests also get a window manager and a tray. A LAUNCHER command, where
# given, runs the test program (its path and arguments follow the command).
# A kit's object library in LIBS (<kit>_objects) stands for the kit's test library
# (<kit>_testing): every test then links the kit's code once, as one shared library, instead of
# all of its objects again.
function(qb_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;LAUNCHER" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    qb_test_settings(${name} ${T_LIBS})
    if(T_LAUNCHER)
        add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    # Each test has a home of its own: tests run side by side, and the settings, caches and
    # test-mode folders one of them writes under the home must not reach another.
    set(_home "${CMAKE_BINARY_DIR}/test-homes/${name}")
    file(MAKE_DIRECTORY "${_home}")
    set(_env "HOME=${_home}")
    # Nothing of the machine's but its libraries: the tests' own fonts and language, and GIO kept
    # to local files and a settings store in memory (no gvfs or dconf daemon started, no FUSE
    # mount left behind).
    list(APPEND _env "FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/support/fonts.conf"
        "LC_ALL=C.UTF-8" "LANGUAGE=" "GIO_USE_VFS=local" "GIO_USE_VOLUME_MONITOR=unix"
        "GVFS_DISABLE_FUSE=1" "GSETTINGS_BACKEND=memory")
    if(NOT "xvfb" IN_LIST T_LABELS)
        list(APPEND _env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
        ENVIRONMENT "${_env}")
endfunction()

# qb_test_settings(<target> <libs...>): links a test program (or a test helper) with Qt Test and
# <libs>, the shared fixtures and the tests' precompiled header.
function(qb_test_settings target)
    set(_libs)
    foreach(_lib IN LISTS ARGN)
        if(_lib MATCHES "^(.+)_objects$")
            if(TARGET ${CMAKE_MATCH_1}_testing)
                set(_lib ${CMAKE_MATCH_1}_testing)
            endif()
        endif()
        list(APPEND _libs ${_lib})
    endforeach()
    target_link_libraries(${target} PRIVATE Qt6::Test ${_libs})
    # The platform library loads its GIO module at run time (platform/CMakeLists.txt).
    if(TARGET LHPlatformGio)
        add_dependencies(${target} LHPlatformGio)
    endif()
    # Shared fixtures are included as "support/…"; the files beside them (the tests' bus and
    # fonts) are found through QB_TEST_SUPPORT_DIR.
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE
        QB_TEST_SUPPORT_DIR="${PROJECT_SOURCE_DIR}/tests/support")
    qb_set_warnings(${target})
    # Qt Test defines these per folder; they only serve QFINDTESTDATA, which no test uses, and a
    # precompiled header is valid only where they are the same.
    target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
    if(TARGET qb_test_pch AND NOT target STREQUAL "qb_test_pch")
        target_precompile_headers(${target} REUSE_FROM qb_test_pch)
        # A test's moc file is empty unless it lists a header of its own (tests include their
        # own .moc): loading the precompiled header into an empty file costs more than it saves.
        get_target_property(_sources ${target} SOURCES)
        list(FILTER _sources INCLUDE REGEX "\\.h$")
        if(NOT _sources)
            set_source_files_properties(
                ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endif()
endfunction()

# qb_add_kit(<target> <export-macro-base> <sources...>): a kit is an object library compiled
# once, the shared library made from it and, when tests are built, a test library made from the
# same objects that the tests link.
function(qb_add_kit target)
    cmake_parse_arguments(K "" "EXPORT_BASE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${target}_objects OBJECT ${K_SOURCES})
    string(TOLOWER ${target} _lower)
    generate_export_header(${target}_objects BASE_NAME ${K_EXPORT_BASE}
        EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${_lower}_export.h)
    target_compile_definitions(${target}_objects PRIVATE ${target}_objects_EXPORTS)
    # Only the parent folder is exported: a kit's headers are named "<kit>/…", so two headers of
    # one name in different kits or layers cannot shadow each other.
    target_include_directories(${target}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..
        ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(${target}_objects PUBLIC ${K_PUBLIC_LIBS} PRIVATE ${K_PRIVATE_LIBS})
    if(QB_BUILD_TESTS AND QB_TEST_LIBRARY)
        # Tests reach the kit's internal classes: with tests, its symbols are visible, and the
        # test library is the same objects linked once more. Builds without tests keep the kit's
        # public face to what it exports.
        set_target_properties(${target}_objects PROPERTIES CXX_VISIBILITY_PRESET default)
        add_library(${target}_testing SHARED)
        target_link_libraries(${target}_testing PUBLIC ${target}_objects)
    endif()
    qb_library_settings(${target}_objects)
    add_library(${target} SHARED)
    target_link_libraries(${target} PUBLIC ${target}_objects)
endfunction()

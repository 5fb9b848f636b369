# qb_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>])
# One Qt Test executable per class or close group. Tests labelled "xvfb" get a real X server
# from scripts/test; every other test runs on the offscreen platform. "dbus" tests run under
# dbus-run-session, "tray" tests also get a window manager and a tray.
function(qb_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    # Shared fixtures are included as "support/…".
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    qb_set_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(_env "QT_QPA_PLATFORM=offscreen")
    if("xvfb" IN_LIST T_LABELS)
        set(_env "")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
        ENVIRONMENT "${_env}")
endfunction()

# qb_add_kit(<target> <export-macro-base> <sources...>): a kit is an object library (which the
# tests link directly, internal classes included) and the shared library made from it.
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
    qb_set_warnings(${target}_objects)
    add_library(${target} SHARED)
    target_link_libraries(${target} PUBLIC ${target}_objects)
endfunction()

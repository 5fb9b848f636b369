# What keeps a cold build cheap on a small CI machine: a fast linker, lighter debug information
# on request, one precompiled header for the libraries and unity builds for them.

# Each of these can be switched off to measure what it gains (scripts/ci-time).
option(QB_FAST_LINKER "Link with mold or lld when available" ON)
option(QB_PRECOMPILED_HEADERS "Precompiled headers for the libraries and the tests" ON)
option(QB_UNITY_BUILD "Unity builds for our libraries" ON)
option(QB_TEST_LIBRARY "Tests link one shared test library per kit, not the kit's objects" ON)

# mold, else lld, else the compiler's default linker.
include(CheckLinkerFlag)
set(_qb_linkers mold lld)
if(NOT QB_FAST_LINKER)
    set(_qb_linkers)
endif()
foreach(_qb_linker IN LISTS _qb_linkers)
    string(TOUPPER ${_qb_linker} _qb_upper)
    check_linker_flag(CXX -fuse-ld=${_qb_linker} QB_HAVE_LINKER_${_qb_upper})
    if(QB_HAVE_LINKER_${_qb_upper})
        add_link_options(-fuse-ld=${_qb_linker})
        break()
    endif()
endforeach()

# "lines" keeps file and line numbers for backtraces but no variables: less for the compiler to
# write and the linker to read. scripts/test builds so.
set(QB_DEBUG_INFO "full" CACHE STRING "Debug information in Debug builds: full or lines")
set_property(CACHE QB_DEBUG_INFO PROPERTY STRINGS full lines)
if(QB_DEBUG_INFO STREQUAL "lines")
    add_compile_options($<$<CONFIG:Debug>:-g1>)
endif()

# A precompiled header that no longer fits the flags is skipped silently; say so in the log.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Winvalid-pch -Wno-error=invalid-pch)
endif()

# Definitions for our libraries (not the tests): no implicit conversions between text and bytes,
# nor from text to URLs.
set(QB_LIBRARY_DEFINITIONS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)

# Sources per unity translation unit: big enough to share the Qt headers' parsing, small enough
# that a library still compiles on two cores at once.
set(QB_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity translation unit in our libraries")

# The libraries' precompiled header: Qt and the standard library, nothing of our own, so that it
# is built once, first, and never again when our headers change. A precompiled header carries
# the visibility it was built with into every type it declares, so there is one per visibility:
# the platform library hides its symbols, the kits show them when tests are built.
function(_qb_library_pch_owner visibility out)
    set(_owner qb_library_pch_${visibility})
    if(NOT TARGET ${_owner})
        set(_source ${CMAKE_BINARY_DIR}/qb_pch/${_owner}.cpp)
        file(WRITE ${_source}.in "// Owner of the libraries' precompiled header.\n")
        configure_file(${_source}.in ${_source} COPYONLY)
        add_library(${_owner} OBJECT ${_source})
        target_link_libraries(${_owner} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
        target_compile_options(${_owner} PRIVATE -pthread)
        target_compile_definitions(${_owner} PRIVATE ${QB_LIBRARY_DEFINITIONS})
        set_target_properties(${_owner} PROPERTIES AUTOMOC OFF CXX_VISIBILITY_PRESET ${visibility})
        qb_set_warnings(${_owner})
        target_precompile_headers(${_owner} PRIVATE
            <algorithm> <atomic> <functional> <memory> <mutex> <optional> <vector>
            <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>)
    endif()
    set(${out} ${_owner} PARENT_SCOPE)
endfunction()

# qb_library_settings(<target>): what every library of ours compiles with.
function(qb_library_settings target)
    qb_set_warnings(${target})
    target_compile_definitions(${target} PRIVATE ${QB_LIBRARY_DEFINITIONS})
    # Every library compiles with threads (-pthread), as the platform library does through GLib,
    # so that one precompiled header fits them all.
    target_compile_options(${target} PRIVATE -pthread)
    if(QB_PRECOMPILED_HEADERS)
        get_target_property(_visibility ${target} CXX_VISIBILITY_PRESET)
        _qb_library_pch_owner(${_visibility} _owner)
        target_precompile_headers(${target} REUSE_FROM ${_owner})
    endif()
    if(NOT QB_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QB_UNITY_BATCH_SIZE})
    # In a unity translation unit every source is an included file, where GCC takes a class
    # holding a type of the anonymous namespace for a header's mistake.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# Start-up: outside Debug builds our shared libraries bind calls to their own functions when they
# are linked, so that the loader looks up only the symbols they take from other libraries. Data
# (vtables, static members) stays interposable, as the program may hold copies of it.
add_link_options(
    "$<$<AND:$<NOT:$<CONFIG:Debug>>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>>:LINKER:-Bsymbolic-functions>")

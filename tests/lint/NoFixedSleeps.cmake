# Fails when a test source waits a fixed time with qWait(); tests wait on the signal instead
# (QSignalSpy::wait, QTRY_VERIFY, QTRY_COMPARE). QTest::qWaitFor(), which waits on a condition,
# is allowed.
#   cmake -DROOT=<tests folder> -P NoFixedSleeps.cmake
#   cmake -DSELF_TEST=ON -DWORK=<scratch folder> -P NoFixedSleeps.cmake   (checks the check)

function(find_fixed_sleeps root out)
    file(GLOB_RECURSE sources LIST_DIRECTORIES false
        "${root}/*.cpp" "${root}/*.h" "${root}/*.hpp" "${root}/*.cc" "${root}/*.cxx")
    set(found "")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" lines REGEX "(^|[^A-Za-z0-9_])qWait[ \t]*\\(")
        if(lines)
            list(APPEND found "${source}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(SELF_TEST)
    file(REMOVE_RECURSE "${WORK}")
    file(WRITE "${WORK}/tst_sleeps.cpp" "void f()\n{\n    QTest::qWait(100);\n}\n")
    file(WRITE "${WORK}/sub/tst_bare.h" "using namespace QTest;\nvoid g() { qWait (5); }\n")
    file(WRITE "${WORK}/tst_fine.cpp"
        "void h()\n{\n    QTRY_VERIFY(done);\n    QVERIFY(spy.wait());\n"
        "    QVERIFY(QTest::qWaitFor([] { return true; }));\n    myqWait(3);\n}\n")
    find_fixed_sleeps("${WORK}" found)
    list(SORT found)
    set(expected "${WORK}/sub/tst_bare.h;${WORK}/tst_sleeps.cpp")
    if(NOT found STREQUAL expected)
        message(FATAL_ERROR "lint self-test: found [${found}], expected [${expected}]")
    endif()
    return()
endif()

if(NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "usage: cmake -DROOT=<tests folder> -P NoFixedSleeps.cmake")
endif()
find_fixed_sleeps("${ROOT}" found)
if(found)
    list(JOIN found "\n  " files)
    message(FATAL_ERROR "Tests must not sleep a fixed time with qWait(); wait on the signal "
        "(QSignalSpy::wait, QTRY_VERIFY, QTRY_COMPARE) in:\n  ${files}")
endif()

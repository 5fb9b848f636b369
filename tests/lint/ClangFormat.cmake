# Fails when a C++ source of the project is not formatted as the checked-in .clang-format says.
# Kept while the tree is clean, so that formatting never shows up as noise in a later change.
#   cmake -DROOT=<source tree> -DCLANG_FORMAT=<program> -P ClangFormat.cmake

if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "clang-format was not found when the build was configured; "
        "scripts/setup installs it")
endif()
set(sources "")
foreach(folder platform kits app tests bench)
    file(GLOB_RECURSE found LIST_DIRECTORIES false "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
    list(APPEND sources ${found})
endforeach()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
    WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result ERROR_VARIABLE report OUTPUT_QUIET)
if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]*: (error|warning): [^\n]*" lines "${report}")
    list(JOIN lines "\n  " shown)
    message(FATAL_ERROR "Not formatted as .clang-format says (run clang-format -i on these "
        "files):\n  ${shown}")
endif()

# Fuzz targets of the thumbnail readers, to be included from tests/fuzz/CMakeLists.txt; built with
# clang like the other targets. fuzz_thumbnail_seeds writes their starting corpus:
#   fuzz_thumbnail_seeds <folder>   makes <folder>/fuzz_psdreader/ and <folder>/fuzz_jpeg2000reader/
foreach(target fuzz_psdreader fuzz_jpeg2000reader)
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
    target_link_libraries(${target} PRIVATE LHPlatform)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address)
    qb_set_warnings(${target})
endforeach()

add_executable(fuzz_thumbnail_seeds ${CMAKE_CURRENT_LIST_DIR}/fuzz_thumbnail_seeds.cpp)
target_link_libraries(fuzz_thumbnail_seeds PRIVATE LHPlatform Qt6::Gui PkgConfig::OPENJP2)
target_include_directories(fuzz_thumbnail_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(fuzz_thumbnail_seeds PRIVATE -fsanitize=address)
target_link_options(fuzz_thumbnail_seeds PRIVATE -fsanitize=address)
qb_set_warnings(fuzz_thumbnail_seeds)

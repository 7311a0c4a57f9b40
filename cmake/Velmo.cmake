# Helpers shared by the engine, the tests, the fuzz targets and the benchmarks.
include(GoogleTest)

# velmo_test_area(<area> <folder>): one test program per area, built from every
# source below <folder>, each test labelled with <area> so `ctest -L <area>` works.
function(velmo_test_area area folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(target test_${area})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE velmo GTest::gtest GTest::gmock GTest::gtest_main ${ARGN})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_definitions(${target} PRIVATE
        VELMO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        VELMO_BUILD_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${target}
        PROPERTIES LABELS ${area}
        DISCOVERY_TIMEOUT 60)
endfunction()

# velmo_fuzz_target(<name> <source> <area>): a libFuzzer entry point.  With
# VELMO_FUZZ it links -fsanitize=fuzzer; otherwise a small driver runs every
# file of tests/fuzz/corpus/<name>/ through it as an ordinary test.
function(velmo_fuzz_target name source area)
    set(target fuzz_${name})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE velmo)
    set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    if(VELMO_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus_driver.cpp)
        add_test(NAME ${target}.corpus COMMAND ${target} ${corpus})
        set_tests_properties(${target}.corpus PROPERTIES LABELS "${area};fuzz")
    endif()
endfunction()

# Helpers shared by the engine, the tests, the fuzz targets and the benchmarks.
include(GoogleTest)

# The tests' own code is compiled for a quick build: light optimisation and
# no debug information (the engine and the game they link keep the build
# type's flags).  VELMO_TEST_DEBUG=ON compiles it for the debugger instead.
option(VELMO_TEST_DEBUG "Compile the tests' own code with debug information, unoptimised" OFF)
function(velmo_test_compile_options target)
    if(VELMO_TEST_DEBUG)
        target_compile_options(${target} PRIVATE -O0 -g)
    elseif(NOT VELMO_SANITIZE AND NOT VELMO_FUZZ)
        target_compile_options(${target} PRIVATE -O1 -g0)
    endif()
endfunction()

# The test and fuzz programs are many, and each links the engine's static
# libraries with their debug information: lld, where it is installed, links
# them in a fraction of the default linker's time.
find_program(VELMO_LLD ld.lld)
function(velmo_quick_link target)
    if(VELMO_LLD)
        target_link_options(${target} PRIVATE -fuse-ld=lld)
    endif()
endfunction()

# What every test program is compiled with.
function(velmo_test_settings target)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/engine/src)
    velmo_test_compile_options(${target})
    target_compile_definitions(${target} PRIVATE
        VELMO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        VELMO_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content"
        VELMO_BUILD_DIR="${PROJECT_BINARY_DIR}")
    # ccache reuses objects built on a precompiled header only when told
    # that its macros and time stamps do not matter to them.
    if(CCACHE_PROGRAM)
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
            "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
    endif()
endfunction()

# The headers nearly every test file reads (GoogleTest and the standard
# library), compiled once and reused by every test program: the test
# programs' compile options agree, and the definitions they add of their own
# (paths of data) are not read by these headers.
function(velmo_test_precompiled_header)
    set(source ${PROJECT_BINARY_DIR}/velmo_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Only carries the tests' precompiled header.\n")
    add_library(velmo_test_pch OBJECT ${source})
    target_link_libraries(velmo_test_pch PRIVATE velmo GTest::gtest GTest::gmock)
    velmo_test_settings(velmo_test_pch)
    target_precompile_headers(velmo_test_pch PRIVATE
        <gtest/gtest.h> <gmock/gmock.h>
        <algorithm> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream> <functional>
        <map> <memory> <set> <sstream> <string> <unordered_map> <vector>)
endfunction()

option(VELMO_TEST_UNITY "Compile each test program's files in batches (see velmo_test_program)" ON)

# velmo_test_program(<name> <label> <sources> [<library>...]): a GoogleTest
# program whose tests are labelled <label>, linked with velmo and the libraries
# given after the sources.
function(velmo_test_program name label sources)
    set(target test_${name})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE velmo ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    velmo_test_settings(${target})
    velmo_quick_link(${target})
    if(NOT TARGET velmo_test_pch)
        velmo_test_precompiled_header()
    endif()
    target_precompile_headers(${target} REUSE_FROM velmo_test_pch)
    # Every test file, however short, pays about two seconds at its end for
    # the templates that GoogleTest's and the standard library's inline
    # functions use (the precompiled header keeps them pending, so it does
    # not save that).  The files of one program therefore compile in batches
    # of a few, which pay it once a batch; VELMO_TEST_UNITY=OFF compiles them
    # one by one.
    if(VELMO_TEST_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
    endif()
    # Programs that open windows run each test on an X server of its own, so
    # no window takes the focus from another's and programs run side by side.
    # The tests of one program take turns: they share the program's folders.
    # The whole-game tests need not: each plays in a save folder of its own
    # and names its screenshots apart, and taking turns would make them, one
    # after another, the longest stretch of a run.  Those that need a wide
    # display get a server of that size.
    set(screen "")
    if(name IN_LIST VELMO_WIDE_SCREEN_TEST_PROGRAMS)
        set(screen 1280x800x24)
    elseif(name IN_LIST VELMO_WINDOW_TEST_PROGRAMS)
        set(screen 1024x768x24)
    endif()
    set(window_properties "")
    if(screen)
        if(NOT name IN_LIST VELMO_LONG_TEST_PROGRAMS)
            set(window_properties RESOURCE_LOCK ${target})
        endif()
        find_program(VELMO_XVFB Xvfb REQUIRED)
        set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
            "${PROJECT_SOURCE_DIR}/tests/support/own_display.sh;${screen}")
        # The GL driver is loaded and unloaded with the context, so what it
        # keeps at exit cannot even be traced to it: leak checks say nothing
        # useful here (address checks stay on).
        if(VELMO_SANITIZE)
            list(APPEND window_properties ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
        endif()
    endif()
    # The whole-game tests get a longer guard, and start early: started last,
    # they would hold the run up long after the rest is done.  Those named in
    # tests/test_costs.cmake take their place in its order; a new one comes
    # among them.
    set(timeout "")
    if(name IN_LIST VELMO_LONG_TEST_PROGRAMS)
        set(timeout TIMEOUT 1200 COST 100)
    endif()
    # A suite named in VELMO_ONE_PROCESS_SUITES as <name>:<suite> runs as one
    # ctest test named after it, all its tests in one process (they share
    # what the first of them works out); the program's other tests are
    # found one by one.
    set(filter "")
    foreach(entry IN LISTS VELMO_ONE_PROCESS_SUITES)
        if(entry MATCHES "^${name}:(.+)$")
            set(suite ${CMAKE_MATCH_1})
            string(APPEND filter "${suite}.*:")
            add_test(NAME ${suite} COMMAND ${target} --gtest_filter=${suite}.*)
            set_tests_properties(${suite} PROPERTIES LABELS ${label} ${window_properties} ${timeout})
        endif()
    endforeach()
    if(filter)
        set(filter TEST_FILTER "-${filter}")
    endif()
    gtest_discover_tests(${target} ${filter}
        PROPERTIES LABELS ${label} ${window_properties} ${timeout}
        DISCOVERY_TIMEOUT 60)
endfunction()

# velmo_fuzz_target(<name> <source> <area> [<library>...]): a libFuzzer entry
# point, linked with velmo and the libraries given.  With VELMO_FUZZ it links
# -fsanitize=fuzzer; otherwise a small driver runs every file of
# tests/fuzz/corpus/<name>/ through it as an ordinary test.
function(velmo_fuzz_target name source area)
    set(target fuzz_${name})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE velmo ${ARGN})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/engine/src)
    velmo_quick_link(${target})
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

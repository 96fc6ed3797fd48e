# Helpers for the test tree. Every test is registered with CTest.
include(GoogleTest)
if(BRENNICK_TESTS)
    if(NOT TARGET GTest::gtest)
        find_package(GTest REQUIRED)
    endif()
    if(BRENNICK_GUI)
        find_package(Qt6 REQUIRED COMPONENTS Test)
    endif()
endif()

# Every test runs on the offscreen platform, so that ctest alone (or a test
# preset) runs the suite as scripts/test does, and keeps the journals of its
# Converts in a state folder of the build tree, never in the user's (one
# variable per property: gtest_discover_tests splits a list into words). The
# sanitizers' options are compiled into the programs
# (cmake/sanitizer_defaults.cpp).
set(BRENNICK_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
if(WIN32)
    # Wine sees the build tree on its drive Z:. (Wine itself gives each
    # program the LOCALAPPDATA of its prefix, build/windows/wine: in the build
    # tree too.)
    set(BRENNICK_TEST_STATE_FOLDER "LOCALAPPDATA=set:Z:${PROJECT_BINARY_DIR}/test-state")
else()
    set(BRENNICK_TEST_STATE_FOLDER "XDG_STATE_HOME=set:${PROJECT_BINARY_DIR}/test-state")
endif()

set(BRENNICK_FUZZ_REPLAY_MAIN ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)

# brennick_add_gtest(name SOURCES ... [LIBS ...])
# A GoogleTest program; each TEST becomes a CTest test.
function(brennick_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    brennick_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    # Listing the tests may take a while under Wine.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${BRENNICK_TEST_ENVIRONMENT}"
            ENVIRONMENT_MODIFICATION "${BRENNICK_TEST_STATE_FOLDER}")
endfunction()

# brennick_add_qtest(name SOURCES ... [LIBS ...])
# A Qt Test program, run on the offscreen platform.
function(brennick_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    brennick_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    # Wine hands no QT_* variable from Linux to a Windows program, so there
    # the platform is given on the command line.
    set(platform_args)
    if(WIN32)
        set(platform_args -platform offscreen)
    endif()
    add_test(NAME ${name} COMMAND ${name} ${platform_args})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${BRENNICK_TEST_ENVIRONMENT}"
        ENVIRONMENT_MODIFICATION "${BRENNICK_TEST_STATE_FOLDER}")
endfunction()

# brennick_add_fuzz_target(name SOURCES ... [LIBS ...] CORPUS dir)
# The sources define LLVMFuzzerTestOneInput. Always builds <name>_replay, a plain
# program that feeds every file of the corpus to the target, registered as a test.
# With BRENNICK_FUZZ it also builds <name>, the libFuzzer program.
function(brennick_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    if(BRENNICK_TESTS)
        add_executable(${name}_replay ${ARG_SOURCES} ${BRENNICK_FUZZ_REPLAY_MAIN})
        brennick_warnings(${name}_replay)
        target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
        add_test(NAME ${name}_replay COMMAND ${name}_replay ${ARG_CORPUS})
        set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${BRENNICK_TEST_ENVIRONMENT}"
            ENVIRONMENT_MODIFICATION "${BRENNICK_TEST_STATE_FOLDER}")
    endif()
    if(BRENNICK_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        brennick_warnings(${name})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set_property(GLOBAL APPEND PROPERTY BRENNICK_FUZZERS "$<TARGET_FILE:${name}>|${ARG_CORPUS}")
    endif()
endfunction()

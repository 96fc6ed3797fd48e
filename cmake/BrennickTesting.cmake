# Helpers for the test tree. Every test is registered with CTest, and every
# test has a time limit: ctest ends a test that runs past it and names it in
# its summary ("(Timeout)"), so a run always ends and says where it stuck.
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

# The limit, in seconds. Under Wine (the Windows build's tests run through an
# emulator) a program starts far more slowly and may be started again
# (scripts/wine-run), so it gets more.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(_brennick_default_limit 300)
else()
    set(_brennick_default_limit 60)
endif()
set(BRENNICK_TEST_TIMEOUT ${_brennick_default_limit} CACHE STRING
    "Seconds a test may run before ctest ends it (a test may set a shorter TIMEOUT)")

# brennick_time_limit_tests()
# Gives every test of the current directory that has no TIMEOUT of its own
# the limit above, once the directory's CMakeLists.txt has been read. The
# helpers below call it; a directory that registers tests with a bare
# add_test() only calls it itself. Test properties can be set only from the
# directory that added the test, hence one deferred call per directory.
function(brennick_time_limit_tests)
    get_property(scheduled DIRECTORY PROPERTY BRENNICK_TIME_LIMITED)
    if(NOT scheduled)
        set_property(DIRECTORY PROPERTY BRENNICK_TIME_LIMITED TRUE)
        cmake_language(DEFER CALL _brennick_limit_directory_tests)
    endif()
endfunction()

function(_brennick_limit_directory_tests)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT limit)
        if(NOT limit)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${BRENNICK_TEST_TIMEOUT})
        elseif(limit GREATER BRENNICK_TEST_TIMEOUT)
            message(FATAL_ERROR "Test ${test} sets TIMEOUT ${limit}, more than the "
                "BRENNICK_TEST_TIMEOUT of ${BRENNICK_TEST_TIMEOUT} s")
        endif()
    endforeach()
endfunction()

# At the end of configuration: every directory that registered a test has had
# its limits set. (The tests that GoogleTest discovers at test time get theirs
# from brennick_add_gtest; the test every_test_has_a_time_limit checks the
# list ctest runs.)
function(_brennick_check_time_limits dir)
    get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
    get_property(limited DIRECTORY ${dir} PROPERTY BRENNICK_TIME_LIMITED)
    if(tests AND NOT limited)
        message(FATAL_ERROR "${dir} registers tests without a time limit (${tests}): "
            "use the helpers of cmake/BrennickTesting.cmake or call brennick_time_limit_tests() there")
    endif()
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _brennick_check_time_limits(${subdirectory})
    endforeach()
endfunction()
# (Deferred from the top folder, which includes this file, to its end.)
cmake_language(DEFER CALL _brennick_check_time_limits ${PROJECT_SOURCE_DIR})

# The libFuzzer programs, and nothing else of the fuzz build: the target the
# fuzz build preset builds.
if(BRENNICK_FUZZ)
    add_custom_target(fuzz_targets)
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
            ENVIRONMENT_MODIFICATION "${BRENNICK_TEST_STATE_FOLDER}" TIMEOUT ${BRENNICK_TEST_TIMEOUT})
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
    brennick_time_limit_tests()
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
        brennick_time_limit_tests()
    endif()
    if(BRENNICK_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        brennick_warnings(${name})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_dependencies(fuzz_targets ${name})
        set_property(GLOBAL APPEND PROPERTY BRENNICK_FUZZERS "$<TARGET_FILE:${name}>|${ARG_CORPUS}")
    endif()
endfunction()

# Warnings for the project's own targets: call brennick_warnings(target).
function(brennick_warnings target)
    brennick_sanitizer_defaults(${target})
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /permissive-)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
            -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
            -Wconversion -Wsign-conversion -Wnull-dereference -Wformat=2)
        if(BRENNICK_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

# Under the sanitizers every program carries their options and the leak
# suppressions itself, so that it behaves the same however it is started.
function(brennick_sanitizer_defaults target)
    get_target_property(type ${target} TYPE)
    if(BRENNICK_SANITIZE AND type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
    endif()
endfunction()

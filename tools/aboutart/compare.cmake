# Runs aboutart into an empty folder and compares what it draws with the
# committed pictures, byte for byte.
#   cmake -DTOOL=aboutart -DOUT=folder -DCOMMITTED=src/about/images -P compare.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "aboutart failed (${status}):\n${output}${errors}")
endif()

file(GLOB drawn RELATIVE "${OUT}" "${OUT}/*.png")
file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*.png")
if(NOT drawn STREQUAL committed)
    message(FATAL_ERROR "aboutart drew [${drawn}], the tree holds [${committed}]")
endif()
set(different)
foreach(picture IN LISTS committed)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
        "${COMMITTED}/${picture}" "${OUT}/${picture}" RESULT_VARIABLE differs)
    if(differs)
        list(APPEND different "${picture}")
    endif()
endforeach()
if(different)
    message(FATAL_ERROR "aboutart drew different pictures: ${different} (in ${OUT})")
endif()
message(STATUS "aboutart drew the committed pictures: ${committed}")

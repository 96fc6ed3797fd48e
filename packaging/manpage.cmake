# Makes the manual page of brennick-cli from the tool's own table of commands
# and options (packaging/clidocs.cpp):
#   cmake -DCLIDOCS=<clidocs> -DVERSION=<x.y.z> -DDATE=<YYYY-MM-DD>
#         -DOUTPUT=<brennick-cli.1.gz> -P manpage.cmake
# The page carries the release date, not the day of the build, and is written
# whole or not at all.
foreach(var CLIDOCS VERSION DATE OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "manpage.cmake: ${var} is not set")
    endif()
endforeach()

get_filename_component(dir "${OUTPUT}" DIRECTORY)
set(page "${dir}/brennick-cli.1")
execute_process(COMMAND ${CLIDOCS} man ${VERSION} ${DATE} ${page}
    RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "clidocs failed (${status}): ${error}")
endif()

execute_process(COMMAND gzip -n -9 -c "${page}" OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.tmp")
    message(FATAL_ERROR "gzip failed (${status})")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

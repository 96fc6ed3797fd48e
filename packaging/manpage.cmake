# Makes the manual page of brennick-cli from the tool's own help texts:
#   cmake -DCLI=<brennick-cli> -DHELP2MAN=<help2man> -DVERSION=<x.y.z>
#         -DDATE=<YYYY-MM-DD> -DOUTPUT=<brennick-cli.1.gz> -P manpage.cmake
# help2man turns `--help` into the page; the help of each command listed under
# "Subcommands:" follows in a section of its own. The page carries the release
# date, not the day of the build, and is written whole or not at all.
foreach(var CLI HELP2MAN VERSION DATE OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "manpage.cmake: ${var} is not set")
    endif()
endforeach()

function(run_help out)
    execute_process(COMMAND ${CLI} ${ARGN} --help
        OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${CLI} ${ARGN} --help failed (${status}): ${error}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text for roff: backslashes escaped, lines that roff would take as requests
# (a leading "." or "'") made plain.
function(roff_text out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_help(help)

# The page's one-line description: the first line of --help, as a phrase.
string(REGEX MATCH "^[^\n]+" name "${help}")
string(REGEX REPLACE "[.]$" "" name "${name}")
string(SUBSTRING "${name}" 0 1 first)
string(TOLOWER "${first}" first)
string(SUBSTRING "${name}" 1 -1 rest)
set(name "${first}${rest}")

# The commands: the first word of each line of the "Commands:" list that is
# indented by two blanks (deeper lines continue a description).
set(commands)
set(in_list FALSE)
string(REPLACE ";" "," help_lines "${help}")
string(REPLACE "\n" ";" help_lines "${help_lines}")
foreach(line IN LISTS help_lines)
    if(line MATCHES "^(SUBCOMMANDS|Subcommands|Commands|COMMANDS):")
        set(in_list TRUE)
    elseif(in_list AND line MATCHES "^  ([A-Za-z][-A-Za-z0-9_]*)")
        list(APPEND commands ${CMAKE_MATCH_1})
    elseif(in_list AND line MATCHES "^[^ ]")
        set(in_list FALSE)
    elseif(in_list AND line STREQUAL "")
        set(in_list FALSE)
    endif()
endforeach()

get_filename_component(dir "${OUTPUT}" DIRECTORY)
set(include_file "${dir}/brennick-cli.h2m")
set(include_text "")
if(commands)
    string(APPEND include_text "[COMMANDS]\n")
    foreach(command IN LISTS commands)
        run_help(command_help ${command})
        roff_text(command_help "${command_help}")
        string(APPEND include_text ".SS ${command}\n.nf\n${command_help}.fi\n")
    endforeach()
endif()
string(APPEND include_text "[SEE ALSO]\n.BR brennick (1),\nthe same Check and Convert in a window.\n")
file(WRITE "${include_file}" "${include_text}")

# help2man takes the date from SOURCE_DATE_EPOCH.
execute_process(COMMAND date -u -d "${DATE}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "manpage.cmake: not a date: ${DATE}")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
set(ENV{LC_ALL} C.UTF-8)

set(page "${dir}/brennick-cli.1")
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr
        "--name=${name}" --version-string=${VERSION} --section=1
        --include=${include_file} --output=${page}.tmp ${CLI}
    RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
    file(REMOVE "${page}.tmp")
    message(FATAL_ERROR "help2man failed (${status}): ${error}")
endif()
file(RENAME "${page}.tmp" "${page}")

execute_process(COMMAND gzip -n -9 -c "${page}" OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.tmp")
    message(FATAL_ERROR "gzip failed (${status})")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

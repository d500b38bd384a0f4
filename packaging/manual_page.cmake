# cmake -DPROGRAM=path -DHELP2MAN=path -DOUTPUT=page.1.gz -P manual_page.cmake
# Writes the manual page of one built program from its --help and --version, compressed as
# Debian keeps manual pages. The line under "Usage:" in the help, what the program is, becomes
# the page's NAME.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
string(REPLACE "\n" ";" lines "${help}")
list(GET lines 1 what)
string(REGEX REPLACE "\\.$" "" what "${what}")
string(SUBSTRING "${what}" 0 1 first)
string(SUBSTRING "${what}" 1 -1 rest)
string(TOLOWER "${first}" first)

get_filename_component(name ${OUTPUT} NAME_WLE)  # "tool.1"
set(page ${CMAKE_CURRENT_BINARY_DIR}/${name})
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 "--name=${first}${rest}" --output=${page} ${PROGRAM}
  RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}: ${status}")
endif()
# help2man fills an indented block of the help as prose, so two example commands would run into
# one line: the page keeps such a block's lines as the help lays them out.
execute_process(
  COMMAND awk [[
    /^\.IP$/ { print; print ".nf"; block = 1; next }
    block && /^\./ { print ".fi"; block = 0 }
    { print }
    END { if (block) print ".fi" }
  ]] ${page}
  OUTPUT_FILE ${page}.lines RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "awk failed for ${page}: ${status}")
endif()
file(RENAME ${page}.lines ${page})
execute_process(COMMAND gzip -9 -n -f ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${page}: ${status}")
endif()
file(RENAME ${page}.gz ${OUTPUT})

# cmake -DNM=<nm> -DINPUTS=<file> -DOUTPUT=<file> -P plugin_exports.cmake
# Writes the linker's dynamic list for the program: every symbol that a plug-in library leaves
# open or defines for export and that the program's own objects define. INPUTS holds two lines,
# "plugins=<library>;..." and "program=<object or archive>;...".
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${INPUTS}" lines)
foreach(line ${lines})
  if(line MATCHES "^plugins=(.*)$")
    set(plugins "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^program=(.*)$")
    set(program "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(FILTER program INCLUDE REGEX "\\.(o|a)$")  # not the precompiled header
if(NOT plugins OR NOT program)
  message(FATAL_ERROR "plugin_exports: ${INPUTS} names no plug-in libraries or no program objects")
endif()

function(symbols_of out)
  execute_process(COMMAND "${NM}" ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "plugin_exports: ${NM} ${ARGN} failed")
  endif()
  string(REPLACE "\n" ";" symbols "${text}")
  list(FILTER symbols EXCLUDE REGEX ":$")  # the member names of an archive
  list(TRANSFORM symbols REPLACE "@.*$" "")  # the versions of the system libraries' symbols
  set(${out} ${symbols} PARENT_SCOPE)
endfunction()

symbols_of(defined --defined-only --extern-only --format=just-symbols ${program})
symbols_of(wanted --dynamic --format=just-symbols ${plugins})
# A variable per defined symbol keeps the lookups below linear.
foreach(symbol ${defined})
  set("defined:${symbol}" TRUE)
endforeach()
list(REMOVE_DUPLICATES wanted)
list(SORT wanted)
set(text "{\n")
foreach(symbol ${wanted})
  if(DEFINED "defined:${symbol}")
    string(APPEND text "  \"${symbol}\";\n")
  endif()
endforeach()
string(APPEND text "};\n")
# Unchanged contents keep the file's time, so the program is linked again only when it matters.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${text}" @ONLY)

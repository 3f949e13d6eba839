# cmake -DNATIVE=differential_dump_native -DPORTABLE=differential_dump_portable
#       -DOUT_DIR=build -P check_differential.cmake
#
# Runs the dump tool built on each extended type and fails unless both print
# the same bytes; on a difference it shows the first lines that differ.
foreach(var NATIVE PORTABLE OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_differential.cmake needs -D${var}=...")
  endif()
endforeach()

set(native_out "${OUT_DIR}/differential-native.txt")
set(portable_out "${OUT_DIR}/differential-portable.txt")
foreach(side native portable)
  string(TOUPPER ${side} tool)
  file(REMOVE "${${side}_out}")
  execute_process(COMMAND "${${tool}}" OUTPUT_FILE "${${side}_out}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${${tool}} failed (${result})")
  endif()
endforeach()

file(SIZE "${native_out}" native_size)
if(native_size EQUAL 0)
  message(FATAL_ERROR "${NATIVE} printed nothing")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${native_out}" "${portable_out}"
  RESULT_VARIABLE differs)
if(differs EQUAL 0)
  message(STATUS "both extended types print the same ${native_size} bytes")
  return()
endif()

# Show where they part: the first differing lines, from diff when there is one.
find_program(DIFF diff)
if(DIFF)
  execute_process(COMMAND "${DIFF}" "${native_out}" "${portable_out}" OUTPUT_VARIABLE shown)
  string(LENGTH "${shown}" length)
  if(length GREATER 4000)
    string(SUBSTRING "${shown}" 0 4000 shown)
    string(APPEND shown "\n...")
  endif()
else()
  set(shown "(no diff program here to show the lines)")
endif()
message(FATAL_ERROR
  "The two extended types give different results.\n"
  "< native long double: ${native_out}\n"
  "> portable type: ${portable_out}\n"
  "${shown}")

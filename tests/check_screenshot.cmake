# cmake -DTOOL=screenshot-svg -DCOMMITTED=doc/typical-run.svg -DOUT=build/typical-run.svg -P check_screenshot.cmake
#
# Draws the typical run again and fails unless it is byte for byte the
# committed image.
foreach(var TOOL COMMITTED OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_screenshot.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed (${result})")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${COMMITTED}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR
    "The committed image ${COMMITTED} is no longer what the program draws.\n"
    "New drawing: ${OUT}\n"
    "If the change is intended, regenerate the image and commit it:\n"
    "  ${TOOL} ${COMMITTED}")
endif()

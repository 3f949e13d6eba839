# cmake -DPAGE=doc/gpsdo-dividers.1 -P check_manual_page.cmake
#
# Formats the manual page with every groff warning on and fails on any
# warning or error. Without groff the check is skipped.
if(NOT DEFINED PAGE)
  message(FATAL_ERROR "check_manual_page.cmake needs -DPAGE=...")
endif()

# No locale warnings of the tools themselves mixed into the page's.
set(ENV{LC_ALL} C)

find_program(GROFF_PROGRAM groff)
if(NOT GROFF_PROGRAM)
  message("manual page not checked: groff is not installed")
  return()
endif()

# -ww: all warnings; -z: format, print nothing; -t for tables should the
# page ever use one.
execute_process(COMMAND "${GROFF_PROGRAM}" -man -t -ww -z "${PAGE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE} (${result}):\n${warnings}")
endif()

# man's own check, where man-db is there: it also catches lines that do not
# fit the width.
find_program(MAN_PROGRAM man)
if(MAN_PROGRAM)
  set(ENV{MANWIDTH} 80)
  execute_process(COMMAND "${MAN_PROGRAM}" --warnings -l "${PAGE}"
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man --warnings -l ${PAGE} (${result}):\n${warnings}")
  endif()
endif()

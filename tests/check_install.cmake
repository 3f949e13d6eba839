# cmake -DBUILD_DIR=build -DPREFIX=build/install-test -DBINDIR=bin -DMANDIR=share/man
#       -DTOOL=screenshot-svg -DCOMMITTED=doc/typical-run.svg -P check_install.cmake
#
# Installs the build into a fresh prefix, checks that the program and its
# manual page are there, that man finds the page under the prefix, and that
# the installed program draws the typical run of the committed image.
foreach(var BUILD_DIR PREFIX BINDIR MANDIR TOOL COMMITTED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_install.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed (${result}):\n${output}")
endif()

foreach(dir BINDIR MANDIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(${dir}_PATH "${${dir}}")
  else()
    set(${dir}_PATH "${PREFIX}/${${dir}}")
  endif()
endforeach()
set(program "${BINDIR_PATH}/gpsdo-dividers")
set(page "${MANDIR_PATH}/man1/gpsdo-dividers.1")

if(NOT EXISTS "${program}" OR IS_DIRECTORY "${program}")
  message(FATAL_ERROR "not installed: ${program}")
endif()
file(READ "${program}" magic LIMIT 4 HEX)
if(NOT magic STREQUAL "7f454c46")
  message(FATAL_ERROR "${program} is not an executable (starts with ${magic})")
endif()
if(NOT EXISTS "${page}")
  message(FATAL_ERROR "not installed: ${page}")
endif()

# man, where there is one, finds the page in the prefix's manual tree.
find_program(MAN_PROGRAM man)
if(MAN_PROGRAM)
  set(ENV{MANPAGER} cat)
  set(ENV{PAGER} cat)
  execute_process(COMMAND "${MAN_PROGRAM}" -M "${MANDIR_PATH}" gpsdo-dividers
    RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT shown MATCHES "divider settings of the Si5328")
    message(FATAL_ERROR "man -M ${MANDIR_PATH} gpsdo-dividers did not show the page (${result}):\n${errors}${shown}")
  endif()
else()
  message(STATUS "man not found: the page is installed but not shown")
endif()

# The installed program itself runs the typical pass.
set(ENV{GPSDO_E2E_PROGRAM} "${program}")
set(drawn "${PREFIX}/typical-run.svg")
execute_process(COMMAND "${TOOL}" "${drawn}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed ${program} did not complete the typical pass (${result})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${drawn}" "${COMMITTED}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed program draws ${drawn}, not ${COMMITTED}")
endif()

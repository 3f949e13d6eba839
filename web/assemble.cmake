# cmake -DSOURCE=web -DENGINE=gpsdo-dividers-engine.js -DOUT=gpsdo-dividers.html -DVERSION=1.0
#       -P assemble.cmake
#
# One HTML file from page.html: its CSS, its script, the worker's script
# and the engine (Emscripten's script with the WebAssembly inlined) put in
# place of @STYLE@, @SCRIPT@, @WORKER@ and @ENGINE@, the version in place of
# @VERSION@.
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE ENGINE OUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "assemble.cmake needs -D${var}=...")
  endif()
endforeach()

# Under 1.5 MB, so that the page opens at once from anywhere.
set(most_bytes 1500000)

file(READ ${SOURCE}/page.html page)
file(READ ${SOURCE}/page.css style)
file(READ ${SOURCE}/page.js script)
file(READ ${SOURCE}/worker.js worker)
file(READ ${ENGINE} engine)

# Text inside a <script> element ends at the first "</script"; "<!--" would
# change how the rest is read. Neither may appear in what is inlined.
foreach(part script worker engine)
  string(FIND "${${part}}" "</script" end)
  string(FIND "${${part}}" "<!--" comment)
  if(NOT end EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "The ${part} holds </script or <!--, which cannot be inlined in the page")
  endif()
endforeach()

if(NOT VERSION MATCHES "^[0-9A-Za-z.+~-]+$")
  message(FATAL_ERROR "assemble.cmake: \"${VERSION}\" is not a version")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
# The engine last: nothing is looked for in it.
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
string(REPLACE "@WORKER@" "${worker}" page "${page}")
string(REPLACE "@ENGINE@" "${engine}" page "${page}")
file(WRITE ${OUT}.part "${page}")
file(SIZE ${OUT}.part bytes)
if(bytes GREATER most_bytes)
  message(FATAL_ERROR "The page is ${bytes} bytes, more than ${most_bytes}")
endif()
file(RENAME ${OUT}.part ${OUT})
message(STATUS "gpsdo-dividers.html: ${bytes} bytes")

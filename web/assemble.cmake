# cmake -DSOURCE=web -DENGINE=gpsdo-dividers-engine.js -DOUT=gpsdo-dividers.html -DVERSION=1.0
#       -P assemble.cmake
#
# One HTML file from page.html: its CSS, the worker's script and the engine
# (Emscripten's script with the WebAssembly inlined) put in place of @STYLE@,
# @WORKER@ and @ENGINE@, the version in place of @VERSION@, and each of the
# page's scripts (page-*.js) in place of its @SCRIPT page-NAME.js@.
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
file(READ ${SOURCE}/worker.js worker)
file(READ ${ENGINE} engine)

# The page's script is the page-*.js files, in the order page.html names
# them, each in a <script> element of its own: page.html names each one
# once, and leaves none out.
file(GLOB scripts RELATIVE ${SOURCE} ${SOURCE}/page-*.js)
string(REGEX MATCHALL "@SCRIPT [^@]*@" placeholders "${page}")
set(named)
foreach(placeholder IN LISTS placeholders)
  string(REGEX REPLACE "^@SCRIPT (.*)@$" "\\1" name "${placeholder}")
  if(name IN_LIST named)
    message(FATAL_ERROR "page.html names ${name} twice")
  elseif(NOT name IN_LIST scripts)
    message(FATAL_ERROR "page.html names ${name}, which is not a page-*.js of ${SOURCE}")
  endif()
  list(APPEND named ${name})
endforeach()
foreach(name IN LISTS scripts)
  if(NOT name IN_LIST named)
    message(FATAL_ERROR "page.html does not name ${name}: add its @SCRIPT ${name}@")
  endif()
endforeach()

# Text inside a <script> element ends at the first "</script"; "<!--" would
# change how the rest is read. Neither may appear in what is inlined.
function(check_inlined part text)
  string(FIND "${text}" "</script" end)
  string(FIND "${text}" "<!--" comment)
  if(NOT end EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "The ${part} holds </script or <!--, which cannot be inlined in the page")
  endif()
endfunction()
check_inlined(worker "${worker}")
check_inlined(engine "${engine}")

if(NOT VERSION MATCHES "^[0-9A-Za-z.+~-]+$")
  message(FATAL_ERROR "assemble.cmake: \"${VERSION}\" is not a version")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
# The engine last: nothing is looked for in it.
string(REPLACE "@STYLE@" "${style}" page "${page}")
foreach(name IN LISTS named)
  file(READ ${SOURCE}/${name} script)
  check_inlined(${name} "${script}")
  string(REPLACE "@SCRIPT ${name}@" "${script}" page "${page}")
endforeach()
string(REPLACE "@WORKER@" "${worker}" page "${page}")
string(REPLACE "@ENGINE@" "${engine}" page "${page}")
file(WRITE ${OUT}.part "${page}")
file(SIZE ${OUT}.part bytes)
if(bytes GREATER most_bytes)
  message(FATAL_ERROR "The page is ${bytes} bytes, more than ${most_bytes}")
endif()
file(RENAME ${OUT}.part ${OUT})
message(STATUS "gpsdo-dividers.html: ${bytes} bytes")

# Installing and the release packages (included by the top CMakeLists.txt,
# after the program's target).
#
# - Windows: the program, README.txt (for Windows users) and LICENSE.txt side
#   by side in one folder; `cpack` makes gpsdo-dividers-VERSION-win64.zip.
#   The .exe carries a version resource and an application manifest.
# - GPSDO_DEBIAN_PACKAGE=ON: the layout of the Debian package under /usr
#   (gzipped manual page, copyright and changelog in the documentation
#   folder); `cpack` makes gpsdo-dividers_VERSION_ARCH.deb.
# - Otherwise the usual prefix layout; `cpack` makes
#   gpsdo-dividers-VERSION-linux-ARCH.tar.gz.
#
# The version is the project's everywhere. tools/release builds all of them
# with SOURCE_DATE_EPOCH set, which CPack takes for every file's time.
include(GNUInstallDirs)
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_dir})
# Directories made by installing do not depend on the caller's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# gpsdo_write_if_changed(path text): a generated file keeps its time while
# its text stays the same.
function(gpsdo_write_if_changed path text)
  file(WRITE ${path}.new "${text}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/doc/gpsdo-dividers.1 ${PROJECT_SOURCE_DIR}/LICENSE)

# The manual page as installed names this version in its footer.
file(READ ${PROJECT_SOURCE_DIR}/doc/gpsdo-dividers.1 manual_page)
string(REGEX REPLACE "\"gpsdo-dividers [^\"]*\" \"User Commands\""
  "\"gpsdo-dividers ${PROJECT_VERSION}\" \"User Commands\"" manual_page "${manual_page}")
gpsdo_write_if_changed(${packaging_dir}/gpsdo-dividers.1 "${manual_page}")

# The holders of the copyright as the licence names them.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDERS\"")
endif()
set(GPSDO_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
set(GPSDO_COPYRIGHT "Copyright (c) ${GPSDO_COPYRIGHT_HOLDERS}")

set(GPSDO_MAINTAINER "The gpsdo-dividers authors <maintainers@users.noreply.c-seed-18b1f8ae.example>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME gpsdo-dividers)
set(CPACK_PACKAGE_VENDOR "The gpsdo-dividers authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "divider settings of the Si5328 clock multiplier")
set(CPACK_PACKAGE_DESCRIPTION [[
gpsdo-dividers works out the divider settings of the Si5328 clock
multiplier inside a two-channel GPS-disciplined oscillator: from the two
output frequencies and the reference it finds the output, input and
feedback dividers that place the VCO inside 4.85 GHz to 5.67 GHz.
Started without arguments it is an interactive planner in the terminal;
its command line (plan, check) lists every exact plan, the nearest plans
when there is none, and the chip's register text, as text, JSON or CSV.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The version resource (the file's Properties) and the manifest: the
  # Windows versions the program knows, and paths longer than MAX_PATH. The
  # program takes its arguments and file names as UTF-16 and converts them
  # itself, so it does not need UTF-8 as its active code page.
  enable_language(RC)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if(NOT "${PROJECT_VERSION_${part}}" MATCHES "^[0-9]+$")
      set(PROJECT_VERSION_${part} 0)
    endif()
  endforeach()
  set(GPSDO_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
  set(GPSDO_VERSION_QUAD
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  set(GPSDO_MANIFEST ${packaging_dir}/gpsdo-dividers.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/gpsdo-dividers.manifest ${GPSDO_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/gpsdo-dividers.rc.in
    ${packaging_dir}/gpsdo-dividers.rc @ONLY)
  set_source_files_properties(${packaging_dir}/gpsdo-dividers.rc PROPERTIES OBJECT_DEPENDS ${GPSDO_MANIFEST})
  target_sources(gpsdo-dividers PRIVATE ${packaging_dir}/gpsdo-dividers.rc)

  # The README for Windows users and the licence, with Windows line ends.
  file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt readme)
  string(CONFIGURE "${readme}" readme @ONLY)
  foreach(text readme licence)
    string(REPLACE "\r\n" "\n" ${text} "${${text}}")
    string(REPLACE "\n" "\r\n" ${text} "${${text}}")
  endforeach()
  gpsdo_write_if_changed(${packaging_dir}/README.txt "${readme}")
  gpsdo_write_if_changed(${packaging_dir}/LICENSE.txt "${licence}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)

  install(TARGETS gpsdo-dividers RUNTIME DESTINATION .)
  install(FILES ${packaging_dir}/README.txt ${packaging_dir}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  include(CPack)
  return()
endif()

option(GPSDO_DEBIAN_PACKAGE "Install the Debian package's layout; cpack then makes the .deb" OFF)
if(NOT GPSDO_DEBIAN_PACKAGE)
  install(TARGETS gpsdo-dividers RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${packaging_dir}/gpsdo-dividers.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  include(CPack)
  return()
endif()

# ---- the Debian package ----
# Debian's copyright file: the licence (MIT, which Debian calls Expat) in the
# machine-readable format, its text indented and its blank lines as " .".
string(FIND "${licence}" "Permission is hereby granted" licence_start)
if(licence_start EQUAL -1)
  message(FATAL_ERROR "LICENSE is not the MIT licence the Debian copyright file describes")
endif()
string(SUBSTRING "${licence}" ${licence_start} -1 licence_text)
string(STRIP "${licence_text}" licence_text)
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text "${licence_text}")
set(GPSDO_LICENSE_TEXT " ${licence_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${packaging_dir}/copyright @ONLY)

# A package of the program's own (a native package) has its changelog as
# changelog.gz, one entry for this version, dated at SOURCE_DATE_EPOCH when
# set (tools/release sets it to the commit's time).
set(GPSDO_DEB_VERSION ${PROJECT_VERSION})
string(TIMESTAMP GPSDO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${packaging_dir}/changelog @ONLY)

# gzip -9n: the best compression, without the name and time of the input.
find_program(GPSDO_GZIP gzip REQUIRED)
foreach(file gpsdo-dividers.1 changelog)
  execute_process(COMMAND ${GPSDO_GZIP} -9n -c ${packaging_dir}/${file}
    OUTPUT_FILE ${packaging_dir}/${file}.gz.new RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
  configure_file(${packaging_dir}/${file}.gz.new ${packaging_dir}/${file}.gz COPYONLY)
  file(REMOVE ${packaging_dir}/${file}.gz.new)
endforeach()

install(TARGETS gpsdo-dividers RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_dir}/gpsdo-dividers.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${packaging_dir}/copyright ${packaging_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/gpsdo-dividers)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_VERSION ${GPSDO_DEB_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GPSDO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: what dpkg-shlibdeps finds the program linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

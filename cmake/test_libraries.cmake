# ---- tests -----------------------------------------------------------------
# Three groups, each built when its libraries are found: the unit tests
# (GoogleTest), the end-to-end tests in a pseudo-terminal (libvterm, through
# pkg-config) and the benchmarks (Google Benchmark).
string(TOUPPER "${GPSDO_BUILD_TESTS}" tests_wanted)
if(NOT tests_wanted MATCHES "^(AUTO|ON|OFF|YES|NO|TRUE|FALSE|1|0)$")
  message(FATAL_ERROR "GPSDO_BUILD_TESTS is AUTO, ON or OFF, not ${GPSDO_BUILD_TESTS}")
endif()
set(GPSDO_UNIT_TESTS OFF)
set(GPSDO_E2E_TESTS OFF)
set(GPSDO_BENCHMARKS OFF)
if(NOT tests_wanted MATCHES "^(OFF|NO|FALSE|0)$")
  set(tests_required OFF)
  if(NOT tests_wanted STREQUAL "AUTO")
    set(tests_required ON)
  endif()
  find_package(GTest QUIET)
  # A cross build finds no GoogleTest for its target among the packages: it
  # builds one from Debian's sources (libgtest-dev), and its tests run under
  # the toolchain's emulator (Wine for Windows), listed when CTest runs them
  # rather than at build time.
  set(GPSDO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources built for the target of a cross build")
  if(NOT GTest_FOUND AND CMAKE_CROSSCOMPILING AND EXISTS ${GPSDO_GTEST_SOURCE_DIR}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${GPSDO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest_main)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
    set(GTest_FOUND TRUE)
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  endif()
  # The pseudo-terminal harness runs on the build machine: a cross build's
  # program is driven from a native build (GPSDO_E2E_PROGRAM there).
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND AND NOT CMAKE_CROSSCOMPILING)
    pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
  endif()
  find_package(benchmark QUIET)
  set(missing_test_packages "")

  if(GTest_FOUND)
    set(GPSDO_UNIT_TESTS ON)
  else()
    message(STATUS "Skipping the tests: GoogleTest not found (Debian: libgtest-dev libgmock-dev)")
    list(APPEND missing_test_packages libgtest-dev libgmock-dev)
  endif()
  if(GTest_FOUND AND VTERM_FOUND)
    set(GPSDO_E2E_TESTS ON)
  elseif(GTest_FOUND AND CMAKE_CROSSCOMPILING)
    message(STATUS "Skipping the end-to-end tests: they run from a native build against this program")
  elseif(GTest_FOUND)
    message(STATUS "Skipping the end-to-end tests: libvterm not found (Debian: libvterm-dev pkg-config)")
    list(APPEND missing_test_packages libvterm-dev pkg-config)
  endif()
  if(GPSDO_SANITIZE)
    # A sanitizer build checks the program and its tests; speed is measured,
    # and the second rational back end compared, in the plain builds.
    message(STATUS "Skipping the benchmarks and the second rational back end: a sanitizer build")
  elseif(benchmark_FOUND)
    set(GPSDO_BENCHMARKS ON)
  else()
    message(STATUS "Skipping the benchmarks: Google Benchmark not found (Debian: libbenchmark-dev)")
    list(APPEND missing_test_packages libbenchmark-dev)
  endif()
  if(tests_required AND missing_test_packages)
    list(JOIN missing_test_packages " " missing_text)
    message(FATAL_ERROR "GPSDO_BUILD_TESTS=ON needs every test library. "
      "Install them with: apt-get install ${missing_text}")
  endif()
endif()

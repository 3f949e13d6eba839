# A portable build on a machine whose long double is the 80-bit format also
# builds the arithmetic a second time on long double: the dump tool, linked
# once against each, must print the same bytes, and the benchmark runs on both.
if(GPSDO_UNIT_TESTS AND GPSDO_PORTABLE_EXTENDED AND GPSDO_LONG_DOUBLE_IS_EXTENDED)
  get_target_property(numbers_sources numbers SOURCES)
  get_target_property(console_sources console SOURCES)
  get_target_property(planner_sources planner SOURCES)
  list(TRANSFORM numbers_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/numbers/)
  list(TRANSFORM console_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/console/)
  list(TRANSFORM planner_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/planner/)
  add_library(numbers_native STATIC ${numbers_sources})
  target_include_directories(numbers_native PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(console_native STATIC ${console_sources})
  target_include_directories(console_native PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(console_native PUBLIC numbers_native)
  add_library(planner_native STATIC ${planner_sources})
  target_link_libraries(planner_native PUBLIC console_native numbers_native)

  add_executable(differential_dump_portable tests/differential_dump.cpp)
  target_link_libraries(differential_dump_portable PRIVATE planner)
  add_executable(differential_dump_native tests/differential_dump.cpp)
  target_link_libraries(differential_dump_native PRIVATE planner_native)
  add_test(NAME extended_types_agree
    COMMAND ${CMAKE_COMMAND} -DNATIVE=$<TARGET_FILE:differential_dump_native>
      -DPORTABLE=$<TARGET_FILE:differential_dump_portable>
      -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_differential.cmake)

  if(GPSDO_BENCHMARKS)
    add_executable(output_benchmark_native bench/output_benchmark.cpp)
    target_link_libraries(output_benchmark_native PRIVATE planner_native benchmark::benchmark_main)
    add_test(NAME output_benchmark_native COMMAND output_benchmark_native --benchmark_min_time=0.05)
    add_executable(extended_benchmark_native bench/extended_benchmark.cpp)
    target_link_libraries(extended_benchmark_native PRIVATE numbers_native benchmark::benchmark_main)
    add_test(NAME extended_benchmark_native COMMAND extended_benchmark_native --benchmark_min_time=0.01)
    # Both types one after the other: cmake --build <dir> --target benchmark_both_types
    add_custom_target(benchmark_both_types
      COMMAND ${CMAKE_COMMAND} -E echo "== portable extended type"
      COMMAND output_benchmark
      COMMAND extended_benchmark
      COMMAND ${CMAKE_COMMAND} -E echo "== long double"
      COMMAND output_benchmark_native
      COMMAND extended_benchmark_native
      USES_TERMINAL)
  endif()
endif()

# A GMP build on a machine that also has Boost builds the command line a
# second time on Boost's cpp_rational: both must print the same bytes for a
# table of command lines, and the search benchmarks run on both.
if(GPSDO_UNIT_TESTS AND NOT GPSDO_PORTABLE_RATIONAL)
  find_package(Boost 1.71 QUIET)
endif()
if(GPSDO_UNIT_TESTS AND GPSDO_COMMAND_LINE AND NOT GPSDO_PORTABLE_RATIONAL AND NOT GPSDO_SANITIZE AND Boost_FOUND)
  add_library(exact_rationals_boost INTERFACE)
  target_compile_definitions(exact_rationals_boost INTERFACE GPSDO_PORTABLE_RATIONAL=1)
  target_link_libraries(exact_rationals_boost INTERFACE Boost::headers)
  add_library(plan_search_boost STATIC ${GPSDO_SEARCH_SOURCES})
  target_include_directories(plan_search_boost PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(plan_search_boost PUBLIC exact_rationals_boost)
  add_library(plan_report_boost STATIC ${GPSDO_REPORT_SOURCES})
  target_link_libraries(plan_report_boost PUBLIC plan_search_boost PRIVATE nlohmann_json::nlohmann_json)
  add_library(command_line_boost STATIC ${GPSDO_CLI_SOURCES})
  target_compile_definitions(command_line_boost PRIVATE GPSDO_VERSION="${PROJECT_VERSION}")
  target_link_libraries(command_line_boost PUBLIC plan_report_boost PRIVATE CLI11::CLI11)
  add_executable(gpsdo-dividers-boost-rational main.cpp)
  target_link_libraries(gpsdo-dividers-boost-rational PRIVATE planner command_line_boost)
  add_test(NAME rational_backends_agree
    COMMAND ${CMAKE_COMMAND} -DGMP=$<TARGET_FILE:gpsdo-dividers>
      -DBOOST=$<TARGET_FILE:gpsdo-dividers-boost-rational>
      -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_rational_backends.cmake)
  if(GPSDO_BENCHMARKS)
    foreach(bench exact_search_benchmark near_search_benchmark)
      add_executable(${bench}_boost search/bench/${bench}.cpp)
      target_link_libraries(${bench}_boost PRIVATE plan_search_boost benchmark::benchmark_main)
      add_test(NAME ${bench}_boost COMMAND ${bench}_boost --benchmark_min_time=0.01)
    endforeach()
  endif()
endif()

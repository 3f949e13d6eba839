# cmake -DGMP=<gpsdo-dividers> -DBOOST=<gpsdo-dividers on cpp_rational>
#       -DOUT_DIR=build -P check_rational_backends.cmake
#
# Runs the command line built on each exact rational back end over a table
# of command lines (exact plans, nearest plans, none, registers, check) and
# fails unless both print the same bytes and end with the same status.
foreach(var GMP BOOST OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_rational_backends.cmake needs -D${var}=...")
  endif()
endforeach()

# One command line per entry; ";" separates arguments, "|" entries.
set(cases
  "plan|10|125|10|--format|json"
  "plan|10|125|10|--format|json|--all"
  "plan|1kHz|1kHz|10MHz|--format|json|--best|50"
  "plan|24.576|22.5792|10|--format|json"
  "plan|24.576|22.5792|10|--format|json|--max-error|1e6|--best|20"
  "plan|10MHz|10.000001MHz|10MHz|--format|json"
  "plan|200/3|125|10|--format|json|--near|--best|15"
  "plan|66.666666666666666|14.285714285714285|19.2|--format|json"
  "plan|77.7|88.8|1kHz|--format|json"
  "plan|1.2288e7|2.048kHz|25|--format|csv|--all"
  "plan|156.25|155.52|10|--format|json|--best|30"
  "plan|100Hz|100Hz|2kHz|--format|json"
  "plan|10MHz|10.0000001MHz|12.8MHz|--format|json"
  "plan|1400MHz|1.4GHz|10|--format|json"
  "plan|10|125|10|--registers|--pick|3"
  "plan|27|74.25|10|--best|5"
  "check|--fin|10|N31=5|N2_HS=5|N2_LS=500|N1_HS=5|NC1_LS=100|NC2_LS=8"
  "check|--fin|7|N31=3|N2_HS=4|N2_LS=1001|N1_HS=12|NC1_LS=3"
)

set(index 0)
foreach(case IN LISTS cases)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" arguments "${case}")
  foreach(side GMP BOOST)
    execute_process(COMMAND "${${side}}" ${arguments}
      OUTPUT_VARIABLE out_${side} ERROR_VARIABLE err_${side} RESULT_VARIABLE status_${side})
  endforeach()
  string(REPLACE "|" " " shown "${case}")
  if(NOT status_GMP STREQUAL status_BOOST)
    message(FATAL_ERROR "${shown}: status ${status_GMP} with GMP, ${status_BOOST} with Boost")
  endif()
  if(NOT out_GMP STREQUAL out_BOOST OR NOT err_GMP STREQUAL err_BOOST)
    file(WRITE "${OUT_DIR}/rational-gmp-${index}.txt" "${out_GMP}${err_GMP}")
    file(WRITE "${OUT_DIR}/rational-boost-${index}.txt" "${out_BOOST}${err_BOOST}")
    message(FATAL_ERROR "${shown}: the back ends differ; see ${OUT_DIR}/rational-gmp-${index}.txt "
      "and rational-boost-${index}.txt")
  endif()
  string(LENGTH "${out_GMP}" size)
  if(size EQUAL 0 AND err_GMP STREQUAL "")
    message(FATAL_ERROR "${shown}: nothing printed")
  endif()
endforeach()
message(STATUS "${index} command lines: both back ends print the same")

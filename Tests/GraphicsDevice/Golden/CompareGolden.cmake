# Runs the table printer in one mode and compares its output with the golden file.
# -DTOOL=<printer> -DMODE=<tables|shapes|chunks> -DGOLDEN=<file>
execute_process(COMMAND ${TOOL} ${MODE} OUTPUT_VARIABLE actual RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} ${MODE} failed: ${result}")
endif()
file(READ ${GOLDEN} expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${MODE}.actual.txt "${actual}")
  message(FATAL_ERROR "${MODE}: output differs from ${GOLDEN}; it is in ${CMAKE_CURRENT_BINARY_DIR}/${MODE}.actual.txt")
endif()

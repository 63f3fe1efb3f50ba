# Runs the dump tool and compares what it prints with an expected file.
# -DTOOL=<vezod-rizuzev-dump> -DARGUMENTS=<arguments, ";"-separated> -DEXPECTED=<file> -DNAME=<test name>
execute_process(COMMAND ${TOOL} ${ARGUMENTS} OUTPUT_VARIABLE actual RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} ${ARGUMENTS} failed: ${result}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.actual.txt "${actual}")
  message(FATAL_ERROR "${NAME}: the dump differs from ${EXPECTED}; it is in ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.actual.txt")
endif()

# Writes the probe tool's scenes into a fresh folder, runs its steps over them
# and compares the output with the golden file.
#   -DTOOL=<vezod-probes> -DFOLDER=<scratch folder> -DGOLDEN=<file> -DSTEPS=<steps, ;-separated>
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${TOOL} make ${FOLDER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} make ${FOLDER} failed: ${result}")
endif()
execute_process(COMMAND ${TOOL} ${FOLDER} ${STEPS} OUTPUT_VARIABLE actual RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} ${FOLDER} ${STEPS} failed: ${result}")
endif()
file(READ ${GOLDEN} expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${FOLDER}.actual.txt "${actual}")
  message(FATAL_ERROR "output differs from ${GOLDEN}; it is in ${FOLDER}.actual.txt")
endif()

# Writes the light-culling tool's scenes into a fresh folder, runs it over them
# for a few cameras and compares the output with the golden file; bad
# arguments and a missing scene must fail with their exit codes.
#   -DTOOL=<vezod-lightcull> -DFOLDER=<scratch folder> -DOBJECTS=<boxes file> -DGOLDEN=<file>
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${TOOL} make ${FOLDER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} make ${FOLDER} failed: ${result}")
endif()
set(runs
  "level0|--camera|0,1,0,0,0,-1,60,0.3,100,640,480|--objects|${OBJECTS}"
  "level0|--camera|0,1,0,0.5,0,-1,50,0.3,100,640,480|--shadow-distance|5|--pixel-lights|1"
  "old5|--camera|0,1,0,0,0,-1,60,0.3,100,640,480|--objects|${OBJECTS}"
  "old1|--camera|0,1,0,0,0,-1,60,0.3,100,640,480")
set(actual "")
foreach(run IN LISTS runs)
  string(REPLACE "|" ";" arguments "${run}")
  execute_process(COMMAND ${TOOL} ${FOLDER} ${arguments} OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${FOLDER} ${arguments} failed: ${result}")
  endif()
  string(APPEND actual "${output}")
endforeach()
set(bad
  "2|level0|--camera|0,1,0,0,0,0,60,0.3,100,640,480"
  "2|level0|--camera|0,1,0,0,0,-1,60,5,1,640,480"
  "2|level0|--camera|0,1,0,0,0,-1,nan,0.3,100,640,480"
  "2|level0|--camera|0,1,0"
  "2|level0|--camera|0,1,0,0,0,-1,60,0.3,100,640,480|--objects|${FOLDER}/no-such-boxes.txt"
  "1|no-such-scene|--camera|0,1,0,0,0,-1,60,0.3,100,640,480")
foreach(run IN LISTS bad)
  string(REPLACE "|" ";" arguments "${run}")
  list(POP_FRONT arguments expected)
  execute_process(COMMAND ${TOOL} ${FOLDER} ${arguments} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL expected)
    message(FATAL_ERROR "${TOOL} ${FOLDER} ${arguments} exited ${result}, not ${expected}")
  endif()
endforeach()
file(READ ${GOLDEN} expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${FOLDER}.actual.txt "${actual}")
  message(FATAL_ERROR "output differs from ${GOLDEN}; it is in ${FOLDER}.actual.txt")
endif()

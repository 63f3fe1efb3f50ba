# The smoke command with an output folder it cannot write into, both paths
# (legacy device and GL core): it fails, names each file it could not write and
# never says it saved one. Called by ctest with -DTOOL=<path> -DFOLDER=<path>.
foreach(renderer IN ITEMS legacy glcore)
  set(arguments --out ${FOLDER} --size 32)
  if(renderer STREQUAL "glcore")
    list(APPEND arguments --renderer glcore)
  endif()
  execute_process(COMMAND ${TOOL} ${arguments} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(result EQUAL 0)
    message(FATAL_ERROR "${renderer}: succeeded without writing its files:\n${text}")
  endif()
  if(text MATCHES "Saved ")
    message(FATAL_ERROR "${renderer}: says it saved a file it could not write:\n${text}")
  endif()
  if(NOT text MATCHES "could not write ${FOLDER}/[^:\n]+\\.png: No such file or directory\n(.|\n)*vezod-gl-smoke: FAILED")
    message(FATAL_ERROR "${renderer}: no reason before the failure:\n${text}${errors}")
  endif()
endforeach()

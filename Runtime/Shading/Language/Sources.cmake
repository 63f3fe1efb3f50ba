# The Rizuzev front end: message lists, the scanner and the grammar (generated
# by flex and bison at build time), the parser records, the parse driver and
# the compiled program blob.
include(${CMAKE_CURRENT_LIST_DIR}/Generate.cmake)
set(RIZUZEV_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/Language)
vezod_generate_rizuzev_front_end(${RIZUZEV_GENERATED_DIR} RIZUZEV_GENERATED_SOURCES RIZUZEV_GENERATED_HEADER)
# Generated code is not held to our warnings; each file compiles on its own
# (it defines macros and statics every scanner and parser share names with).
set_source_files_properties(${RIZUZEV_GENERATED_SOURCES} PROPERTIES
  COMPILE_OPTIONS "-w" INCLUDE_DIRECTORIES "${RIZUZEV_GENERATED_DIR}" VEZOD_COMPILE_ALONE TRUE)
list(APPEND SHADING_SOURCES
  ${RIZUZEV_GENERATED_SOURCES}
  ${RIZUZEV_GENERATED_HEADER}
  ${CMAKE_CURRENT_LIST_DIR}/GpuProgramBlob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParserRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderParser.cpp
)

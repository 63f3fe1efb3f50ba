# The Rizuzev front end: message lists, the scanner and the grammar (generated
# by flex and bison at build time), the parser records, the parse driver and
# the compiled program blob.
find_package(FLEX 2.6 REQUIRED)
find_package(BISON 3.0 REQUIRED)
set(RIZUZEV_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/Language)
file(MAKE_DIRECTORY ${RIZUZEV_GENERATED_DIR})
BISON_TARGET(RizuzevGrammar ${CMAKE_CURRENT_LIST_DIR}/Grammar.y ${RIZUZEV_GENERATED_DIR}/RizuzevGrammar.cpp
  DEFINES_FILE ${RIZUZEV_GENERATED_DIR}/RizuzevGrammar.h COMPILE_FLAGS "-Wall -Werror")
FLEX_TARGET(RizuzevLexer ${CMAKE_CURRENT_LIST_DIR}/Lexer.l ${RIZUZEV_GENERATED_DIR}/RizuzevLexer.cpp COMPILE_FLAGS "-Cfe")
ADD_FLEX_BISON_DEPENDENCY(RizuzevLexer RizuzevGrammar)
# Generated code is not held to our warnings; each file compiles on its own
# (it defines macros and statics every scanner and parser share names with).
set_source_files_properties(${BISON_RizuzevGrammar_OUTPUTS} ${FLEX_RizuzevLexer_OUTPUTS} PROPERTIES
  COMPILE_OPTIONS "-w" INCLUDE_DIRECTORIES "${RIZUZEV_GENERATED_DIR}" VEZOD_COMPILE_ALONE TRUE)
list(APPEND SHADING_SOURCES
  ${BISON_RizuzevGrammar_OUTPUTS}
  ${FLEX_RizuzevLexer_OUTPUTS}
  ${CMAKE_CURRENT_LIST_DIR}/GpuProgramBlob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParserRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderParser.cpp
)

list(APPEND SHADING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComputeBufferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeShaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FastPropertyNameTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormerShaderNamesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalShaderPropertiesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPassCacheTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPropertyBlockTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertySheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeShaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderBuilderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderKeywordsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPropertyLookupsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderTagsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderVariantSetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TexEnvTests.cpp
)
# The language front end.
list(APPEND SHADING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Language/GpuProgramBlobTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Language/GrammarTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Language/LexerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Language/ParserRecordsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Language/ShaderErrorsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Language/ShaderParserTests.cpp
)

list(APPEND SHADING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComputeBufferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeShaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormerShaderNamesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalShaderPropertiesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPassCacheTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeShaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderBuilderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderStateTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderTagsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderVariantSetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureCombinerTests.cpp
)
# The device layer's property kit (property names, keywords, sheets, blocks and
# lookups), which the registries of this binary share.
list(APPEND SHADING_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/Tests/GraphicsDevice/Properties/FastPropertyNameTests.cpp
  ${PROJECT_SOURCE_DIR}/Tests/GraphicsDevice/Properties/MaterialPropertyBlockTests.cpp
  ${PROJECT_SOURCE_DIR}/Tests/GraphicsDevice/Properties/PropertySheetTests.cpp
  ${PROJECT_SOURCE_DIR}/Tests/GraphicsDevice/Properties/ShaderKeywordsTests.cpp
  ${PROJECT_SOURCE_DIR}/Tests/GraphicsDevice/Properties/ShaderPropertyLookupsTests.cpp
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

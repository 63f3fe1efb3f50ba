list(APPEND SHADING_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComputeBufferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComputeShaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FastPropertyNameTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialPropertyBlockTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertySheetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderKeywordsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderPropertyLookupsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShaderTagsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TexEnvTests.cpp
)

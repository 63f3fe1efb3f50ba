list(APPEND MESHES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SkinningKernelsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexTransformKernelsTests.cpp
)

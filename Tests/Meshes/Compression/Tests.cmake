list(APPEND MESHES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PackedBitVectorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompressedAnimationCurveTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompressedMeshTests.cpp
)

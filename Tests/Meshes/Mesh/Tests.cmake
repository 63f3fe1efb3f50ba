list(APPEND MESHES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MeshCombinerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshIndicesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshOptimizerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshSkinTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshTransferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshUploadTests.cpp
)

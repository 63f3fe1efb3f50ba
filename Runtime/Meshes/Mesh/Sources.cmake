# The mesh asset: its shared payload, channels, bounds, indices and submeshes,
# device buffers, skin and physics data, and the script-side vertex layout.
list(APPEND MESHES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CollisionMeshData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshGeometryMeasures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshBounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshCombiner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshIndices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshOptimizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshSkin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshSkinningData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshUpload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshVertices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingVertexLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedMeshData.cpp
)

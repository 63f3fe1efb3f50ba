# Dynamic and static batching: the CPU transforms of batched geometry, the
# device's dynamic batch, and drawing runs of meshes that share a pass.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BatchingTransforms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceDynamicBatching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderMultipleMeshes.cpp
)

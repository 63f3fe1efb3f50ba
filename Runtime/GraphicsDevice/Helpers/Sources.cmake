# Drawing helpers: meshes, sprites, text and procedural geometry, clearing,
# full-screen quads, render targets, what they use of the cameras code, and the
# pool of temporary render textures.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CameraServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderBufferManager.cpp
)

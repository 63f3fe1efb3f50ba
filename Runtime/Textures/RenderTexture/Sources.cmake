# Render textures: the surfaces, the active render target, the live list and
# what they install for the device layer (the temporary pool's operations).
list(APPEND TEXTURE_CLASSES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RenderTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderTextureActive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderTextureServices.cpp
)

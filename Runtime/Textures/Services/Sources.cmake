# What the texture classes install for other subsystems, and the built-in
# textures they generate for the renderer.
list(APPEND TEXTURE_CLASSES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextureAtlasAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinTextureGeneration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureSheetBinding.cpp
)

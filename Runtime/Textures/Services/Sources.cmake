# What the texture classes install for other subsystems.
list(APPEND TEXTURE_CLASSES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextureAtlasAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureServices.cpp
)

# The texture base class, sampling settings and the common upload road.
list(APPEND TEXTURE_CLASSES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureUpload.cpp
)

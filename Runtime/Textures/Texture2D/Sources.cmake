# 2D textures: shared storage, upload, pixel operations and the stored form.
list(APPEND TEXTURE_CLASSES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SharedTextureStorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture2DPixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture2DTransfer.cpp
)

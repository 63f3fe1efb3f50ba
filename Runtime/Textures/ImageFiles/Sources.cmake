# PNG and JPEG decoding and encoding (the system's libpng and libjpeg-turbo).
list(APPEND TEXTURES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ImageDecoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageFileEncoding.cpp
)
# Loading image files into 2D textures.
list(APPEND TEXTURE_CLASSES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ImageFileLoading.cpp
)

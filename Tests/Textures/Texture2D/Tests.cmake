list(APPEND TEXTURE_CLASSES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Texture2DTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture2DTransferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CursorTextureTests.cpp
)
# Both GL devices on Mesa, off screen.
list(APPEND TEXTURE_CLASSES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../GL/TextureUploadGLTests.cpp
)

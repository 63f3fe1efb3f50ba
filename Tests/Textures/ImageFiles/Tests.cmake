# The PNG and JPEG codecs (TexturesTests) and the loading of image files into
# textures (TextureClassesTests); both use the libraries' own APIs as oracles.
list(APPEND TEXTURES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../Support/ImageFileFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageDecodersTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageFileEncodingTests.cpp
)
list(APPEND TEXTURE_CLASSES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../Support/ImageFileFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Support/TextureTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageFileLoadingTests.cpp
)

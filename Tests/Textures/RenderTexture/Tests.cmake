list(APPEND TEXTURE_CLASSES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RenderTextureTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../GL/RenderTextureGLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Support/GLDevicesInChild.cpp
)

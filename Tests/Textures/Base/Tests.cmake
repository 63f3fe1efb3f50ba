list(APPEND TEXTURE_CLASSES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinTexturesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QualityLevelTexturesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SheetTextureBindingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureTests.cpp
)

list(APPEND OBJECTS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CloneTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloneObjectTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CursorRenderingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GarbageCollectSharedAssetsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RectTransformTests.cpp
)

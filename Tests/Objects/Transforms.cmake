list(APPEND OBJECTS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TransformTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransformTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransformHierarchyTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransformSerializationTests.cpp
)

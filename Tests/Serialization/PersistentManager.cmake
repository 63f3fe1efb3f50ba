list(APPEND SERIALIZATION_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinResourceManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersistentManagerTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersistentManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneLoadingTests.cpp
)

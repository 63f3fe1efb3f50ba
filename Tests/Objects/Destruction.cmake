list(APPEND OBJECTS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DestructionTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchDeleteTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DestroyObjectTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectDescriptionTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectCreationTests.cpp
)

list(APPEND OBJECTS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageIdentifierTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageHandlerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BehaviourTests.cpp
)

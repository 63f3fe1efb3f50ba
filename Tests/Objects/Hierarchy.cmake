list(APPEND OBJECTS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HierarchyTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComponentRequirementTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectActivationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectConsistencyTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectUtilityTests.cpp
)

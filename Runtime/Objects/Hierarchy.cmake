list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComponentRequirement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComponentScriptingInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectActivation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectConsistency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectUtility.cpp
)

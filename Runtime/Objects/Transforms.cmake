list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransformHierarchy.cpp
)

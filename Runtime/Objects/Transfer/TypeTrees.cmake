list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ObjectTypeTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProxyTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeTreeUtility.cpp
)

list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegisterAllClasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicBitset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorExtension.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamedObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersistentManagerInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingWrapperInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakeFromLoadQueue.cpp
)

list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MessageIdentifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Behaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BehaviourManager.cpp
)

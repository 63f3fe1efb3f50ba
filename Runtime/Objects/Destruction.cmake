list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BatchDelete.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DestroyObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeferredDestruction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectDescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectCreation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectFind.cpp
)

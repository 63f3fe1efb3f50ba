list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CloneObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CursorRendering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GarbageCollectSharedAssets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RectTransform.cpp
)

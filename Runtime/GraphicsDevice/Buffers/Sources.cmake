# Dynamic geometry buffers.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DynamicVBO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GenericDynamicVBO.cpp
)

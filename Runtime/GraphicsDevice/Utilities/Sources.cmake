# The matrix stack, 2D polygon paths and the antialiasing level.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MatrixStack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Polygon2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FSAALevel.cpp
)

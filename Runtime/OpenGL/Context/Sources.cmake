# The GL contexts: master, main and shared contexts, activation, present.
list(APPEND OPENGL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsContextGL.cpp
)

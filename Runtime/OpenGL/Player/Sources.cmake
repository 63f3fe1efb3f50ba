# The player's graphics services on the legacy GL device.
list(APPEND OPENGL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GLPlayerGraphicsServices.cpp
)

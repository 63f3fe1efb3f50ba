# The player's graphics on the legacy GL device: its creator and context calls
# installed in the player's graphics services.
list(APPEND OPENGL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GLPlayerDevice.cpp
)

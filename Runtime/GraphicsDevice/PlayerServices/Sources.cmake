# The player's graphics services on the device layer: an object library of its
# own, so that the device layer itself does not depend on the player.
set(GRAPHICSDEVICE_PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxDevicePlayerServices.cpp
)

# The player's graphics services: the device made, its context and the frame's
# presentation, over the device layer.
set(PLAYER_GRAPHICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxDevicePlayerServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceResourceOwners.cpp
)

# The device interface, its base class, device access and the services it calls.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GeometryJobTasks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GfxThreadableDevice.cpp
)
# Device choice, creation and recreation.
list(APPEND GRAPHICSDEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GfxDeviceCreation.cpp
)

# The VNET transport core: configuration, packet formats, clocks, timers and
# the bandwidth regulator; the queues and buses between its two threads; the receive windows.
list(APPEND TRANSPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TransportConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PacketFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransportTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReceiveWindows.cpp
)

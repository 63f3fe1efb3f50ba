# The VNET transport core: configuration, packet formats, clocks, timers and
# the bandwidth regulator; the queues and buses between its two threads; the receive windows;
# the host's connection records, its receiving, delivering and sending halves, and the reactor;
# the user host, the library manager, the WebSocket host and the network simulator.
list(APPEND TRANSPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TransportConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PacketFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransportTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReceiveWindows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostReceive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostDeliver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostSend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Reactor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VirtualUserHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WsSocketBridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VirtualWsUserHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetLibraryManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkSimulator.cpp
)

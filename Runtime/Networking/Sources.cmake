# The socket layer, its address helpers and byte streams; the network utilities and the ping;
# the engine's messages.
list(APPEND NETWORKING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Sockets/Sockets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sockets/StreamRingbuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sockets/SocketStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PingReply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkMessages.cpp
)

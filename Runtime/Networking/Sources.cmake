# The socket layer, its address helpers and byte streams; the network utilities and the ping;
# the engine's messages; view IDs and their batches, the state packer, the
# remote call arguments and the instantiation payload.
list(APPEND NETWORKING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Sockets/Sockets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sockets/SocketStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PingReply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkViewID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkViewIDAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BitstreamPacker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ForwardLinearAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkRPCArguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkInstantiationPayload.cpp
)

list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AllowNameConversions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AllowNameConversionsBuiltin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemapPPtrTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeBinaryRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeBinaryReadConverters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeBinaryReadRegistries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransferUtility.cpp
)

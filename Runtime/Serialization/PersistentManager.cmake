list(APPEND SERIALIZATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AwakeFromLoadQueueTimeSliced.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinResourceManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersistentManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersistentManagerLoading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Remapper.cpp
)

list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MemoryPool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StbAllocation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Timebase.cpp
)

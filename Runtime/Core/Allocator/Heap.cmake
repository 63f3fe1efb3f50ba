list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BaseAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TLSF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PoolAddressIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeapArenas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicHeapAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodDefaultAllocator.cpp
)

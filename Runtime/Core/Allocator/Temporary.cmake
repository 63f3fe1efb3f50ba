list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StackAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TLSAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadsafeLinearAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugAllocator.cpp
)

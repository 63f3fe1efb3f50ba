list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MemoryLabels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalOperators.cpp
)

list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InterfaceSlotTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryPoolTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryUtilityTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageLoopTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StbAllocationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamUtilityTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemInfoTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimebaseTests.cpp
)

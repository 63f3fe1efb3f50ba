list(APPEND TRANSFER_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SafeBinaryReadTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransferUtilityTests.cpp
)

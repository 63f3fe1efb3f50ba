list(APPEND TRANSFER_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProxyTransferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeTreeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeTreeUtilityTests.cpp
)

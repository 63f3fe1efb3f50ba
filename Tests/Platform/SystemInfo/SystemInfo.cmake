list(APPEND PLATFORM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OpenURLTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProxyLookupTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemInfoLinuxTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeSinceStartupTests.cpp
)

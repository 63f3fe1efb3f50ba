list(APPEND OBJECTS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ObjectTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassRegistryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassTableTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicBitsetTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamedObjectTests.cpp
)

list(APPEND SERIALIZATION_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SerializedFileTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerializedFileReadObjectTests.cpp
)

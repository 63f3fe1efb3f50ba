list(APPEND MESHES_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AdjacenciesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomArrayTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadixSorterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StriperTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TriStripUtilityTests.cpp
)

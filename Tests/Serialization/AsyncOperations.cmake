list(APPEND ASYNC_OPERATIONS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AsyncOperationsTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PersistentManagerTestSupport.cpp
  # The preload manager's state machine, scene loads, resource loads and
  # unloads, the Resources catalogue
  ${CMAKE_CURRENT_LIST_DIR}/PreloadManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadSceneOperationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadOperationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceManagerTests.cpp
)

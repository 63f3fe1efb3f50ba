list(APPEND OBJECTS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ManagerTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DelayedCallManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserListTests.cpp
)

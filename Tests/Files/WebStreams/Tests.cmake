list(APPEND FILES_ARCHIVE_TEST_SOURCES
  # The download cache (its index threads) and the entry lock
  ${CMAKE_CURRENT_LIST_DIR}/CachingManagerTests.cpp
)
if(NOT VEZOD_SANITIZE STREQUAL "thread")
  list(APPEND FILES_ARCHIVE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CachedVezodWebStreamTests.cpp)
endif()
list(APPEND FILES_ARCHIVE_TEST_SOURCES
  # Legacy web streams: their thread and buffers, the download base (fed by a test source)
  ${CMAKE_CURRENT_LIST_DIR}/WebStreamTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestDownload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodWebStreamTests.cpp
)
if(NOT VEZOD_SANITIZE STREQUAL "thread")
  list(APPEND FILES_ARCHIVE_TEST_SOURCES
    # The stream header and the file streams that unpack the data section
    ${CMAKE_CURRENT_LIST_DIR}/VezodWebStreamHeaderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileStreamTests.cpp
  )
endif()

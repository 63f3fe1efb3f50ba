list(APPEND FILES_ARCHIVE_TEST_SOURCES
  # Fixtures written from the format's tables, payloads from other tools
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveTestSupport.cpp
  # Many threads reading one archive, the converter's thread
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageReaderThreadTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageConverterTests.cpp
)
# A ThreadSanitizer build runs only what threads share.
if(NOT VEZOD_SANITIZE STREQUAL "thread")
  list(APPEND FILES_ARCHIVE_TEST_SOURCES
    # Records, reader, writer, the archive handler
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageHeaderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageReaderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageCreatorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveFileSystemTests.cpp
  )
endif()

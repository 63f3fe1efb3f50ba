list(APPEND FILES_ARCHIVE_TEST_SOURCES
  # Fixtures written from the format's tables, payloads from other tools
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveTestSupport.cpp
  # Records, reader (one thread and many), writer, converter, the archive handler
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageHeaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageReaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageReaderThreadTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageCreatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageConverterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveFileSystemTests.cpp
)

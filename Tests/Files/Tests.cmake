list(APPEND FILES_TEST_SOURCES
  # Shared helpers: scratch folders, environment overrides, a recording handler
  ${CMAKE_CURRENT_LIST_DIR}/FilesTestSupport.cpp
  # Mount table, entries, accessors
  ${CMAKE_CURRENT_LIST_DIR}/FileSystemTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSystemEntryTests.cpp
  # The File class and path utilities
  ${CMAKE_CURRENT_LIST_DIR}/FileTests.cpp
  # Local files and application folders
  ${CMAKE_CURRENT_LIST_DIR}/LocalFileSystemTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalFileSystemLinuxTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationFoldersTests.cpp
  # Open-file objects and adapters
  ${CMAKE_CURRENT_LIST_DIR}/IFileAdapterTests.cpp
)
list(APPEND FILES_TEST_SOURCES
  # Memory files, the handler chain, asynchronous reads and the file block reader
  ${CMAKE_CURRENT_LIST_DIR}/HandlerOperationCases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryFileDataTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryFileTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryFileSystemTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandlerChainTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncReadManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileCacherReadTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamedResourceTests.cpp
)

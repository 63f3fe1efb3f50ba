list(APPEND FILES_SOURCES
  # Mount table, handler interface, entries and accessors
  ${CMAKE_CURRENT_LIST_DIR}/FileSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSystemEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSystemHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileAccessor.cpp
  # The File class and path utilities
  ${CMAKE_CURRENT_LIST_DIR}/File.cpp
  # Local files and application folders
  ${CMAKE_CURRENT_LIST_DIR}/LocalFileSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalFileSystemLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationFolders.cpp
  # Open-file objects and adapters
  ${CMAKE_CURRENT_LIST_DIR}/IFileAdapter.cpp
)
list(APPEND FILES_SOURCES
  # Memory files
  ${CMAKE_CURRENT_LIST_DIR}/MemoryFileData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryFileSystem.cpp
  # Handler chain
  ${CMAKE_CURRENT_LIST_DIR}/HandlerChain.cpp
  # Asynchronous reads, streamed resources and the file block reader
  ${CMAKE_CURRENT_LIST_DIR}/AsyncReadManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamedResource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileCacherRead.cpp
)

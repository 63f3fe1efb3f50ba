list(APPEND FILES_SOURCES
  # Archive containers: records, reader, writer and converter, the archive handler
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageCreator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStorageConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveFileSystem.cpp
)

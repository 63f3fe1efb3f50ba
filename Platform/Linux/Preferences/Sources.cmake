# Player preferences: the file store per bundle identifier.
list(APPEND PLATFORM_LINUX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlayerPrefsFileStore.cpp
)

list(APPEND FILES_SOURCES
  # The download cache and the lock of a cached entry in use
  ${CMAKE_CURRENT_LIST_DIR}/CachingManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CachedVezodWebStream.cpp
)

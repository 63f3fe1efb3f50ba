list(APPEND SERIALIZATION_SOURCES
  # The "archive:/" redirect handler
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleFileSystem.cpp
)

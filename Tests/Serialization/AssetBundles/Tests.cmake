if(NOT VEZOD_SANITIZE STREQUAL "thread")
  list(APPEND ASSET_BUNDLES_TEST_SOURCES
    # The "archive:/" redirect handler
    ${CMAKE_CURRENT_LIST_DIR}/AssetBundleFileSystemTests.cpp
  )
endif()

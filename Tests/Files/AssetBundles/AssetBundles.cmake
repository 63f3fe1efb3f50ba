list(APPEND ASSET_BUNDLES_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/Tests/Serialization/PersistentManagerTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Serialization/AsyncOperationsTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Files/FilesTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Files/Archives/ArchiveTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Files/WebStreams/WebStreamTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Files/WebStreams/TestDownload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleTestSupport.cpp
  # The bundle object and the manifest
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManifestTests.cpp
  # Opening bundles, the registry, loading assets, cached downloads
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleOpeningTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleLoadingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CachedBundleTests.cpp
)

list(APPEND ASSET_BUNDLES_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/Tests/Serialization/PersistentManagerTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManifestTests.cpp
)

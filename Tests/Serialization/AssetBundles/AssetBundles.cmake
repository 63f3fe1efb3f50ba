list(APPEND ASSET_BUNDLES_TEST_SOURCES
  # The player's part of bundle loading: the build's type hashes, bundle unloading and
  # the scene directory, with only what they use of the player
  ${PROJECT_SOURCE_DIR}/Runtime/Player/Bundles/AssetBundleUnloading.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Engine/Settings/BuildSettings.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Serialization/PersistentManagerTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Serialization/AsyncOperationsTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Files/FilesTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Files/Archives/ArchiveTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Files/WebStreams/WebStreamTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Files/WebStreams/TestDownload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleTestSupport.cpp
  # Opening bundles (from streams unpacked on their threads, in the background on the
  # loading thread) and cached downloads (download, stream and loading threads)
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleOpeningTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CachedBundleTests.cpp
)
# A ThreadSanitizer build runs only what threads share.
if(NOT VEZOD_SANITIZE STREQUAL "thread")
  list(APPEND ASSET_BUNDLES_TEST_SOURCES
    # The bundle object and the manifest
    ${CMAKE_CURRENT_LIST_DIR}/AssetBundleTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManifestTests.cpp
    # The registry, loading assets
    ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AssetBundleLoadingTests.cpp
  )
endif()
# Engine sources compile on their own, never inside a batch of test files.
set_source_files_properties(
  ${PROJECT_SOURCE_DIR}/Runtime/Player/Bundles/AssetBundleUnloading.cpp
  ${PROJECT_SOURCE_DIR}/Runtime/Engine/Settings/BuildSettings.cpp
  PROPERTIES VEZOD_COMPILE_ALONE ON)

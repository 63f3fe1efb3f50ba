list(APPEND SERIALIZATION_SOURCES
  # Opening bundles, the bundle registry, loading assets from bundles, cached bundle downloads
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleCreateRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleLoading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncCachedVezodWebStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WWWCached.cpp
)

# Unloading asset bundles, and what bundle loading asks of the player (build hashes).
list(APPEND PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleUnloading.cpp
)

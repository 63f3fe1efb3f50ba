# The stored forms of the player's classes, with the whole engine and the
# managed runtime (script components read their scripts' fields): the layouts
# transcribed from the classes' field lists, and the check that every
# registered class's type tree describes the bytes its writer writes.
list(APPEND STORED_FORM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StoredFormLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoredFormEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoredFormLayoutTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleSystemLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Physics2DLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsAssetLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextUILayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpriteParticleLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NavigationTerrainLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagerLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimationLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassTreeAgreementTests.cpp
)

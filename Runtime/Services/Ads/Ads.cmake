list(APPEND SERVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VezodAdsModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodAdsSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodAdsBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodAdsSettingsBindings.cpp
)

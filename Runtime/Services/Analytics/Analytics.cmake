list(APPEND SERVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VezodAnalyticsManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodAnalyticsManagerBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodAnalyticsModule.cpp
)

list(APPEND SERVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GameCenterCallbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameCenterServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameKitBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameCenterWindows.cpp
)

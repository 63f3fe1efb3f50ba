list(APPEND SERVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CloudJobScheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestHeaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionEventQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataDispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SentFolderRemover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloudServiceBindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloudServiceHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloudWebServicesModule.cpp
)

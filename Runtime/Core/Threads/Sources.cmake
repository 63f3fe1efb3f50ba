list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BlockingRegion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mutex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrentThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformSemaphore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadHelper.cpp
)

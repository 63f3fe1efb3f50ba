# The operating system's clock, system information, URL opening and proxy
# lookup: a library of its own low in the layers (Runtime/README.md), which the
# engine-wide services link.
set(PLATFORM_LINUX_SYSTEM_INFO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Hashes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenURL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProxyLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemInfoLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeSinceStartup.cpp
)

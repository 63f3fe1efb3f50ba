# Downloads (WWW over libcurl), the header rules, the curl transport, the upload
# and download handlers, the request with its job, the manager and module, and
# the natives of the managed request and handler classes.
list(APPEND WEBREQUEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WebRequestError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurlSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WWWCurl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransportCurl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UploadHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadHandlerScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadHandlerAssetBundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodWebRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodWebRequestManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebRequestModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptBindings/WebRequestBindings.cpp
)

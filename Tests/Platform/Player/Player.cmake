list(APPEND PLATFORM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlayerMainTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerProcessSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoBuilderRefusals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerProcessTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoPrimitivesProcessTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoGIRoomProcessTests.cpp
  ${PROJECT_SOURCE_DIR}/Tests/GI/DemoGIRoomDescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoCorner2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoSpriteSheetProcessTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoCurveArmProcessTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoPoseArmProcessTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoVRProcessTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoOnlineSupport.cpp
  ${PROJECT_SOURCE_DIR}/Tests/Support/LoopbackServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoOnlineProcessTests.cpp
)

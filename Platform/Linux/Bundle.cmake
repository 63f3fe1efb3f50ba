# The bundle the build lays the player out in. Tools/DemoGame fills its data
# folder; tests copy the executable into bundles of their own.
set(VEZOD_PLAYER_BUNDLE_NAME "VezodDemo" CACHE STRING "Name of the application bundle the build lays out")
set(VEZOD_PLAYER_BUNDLE_DIR ${CMAKE_BINARY_DIR}/${VEZOD_PLAYER_BUNDLE_NAME}.app CACHE INTERNAL "")
set(VEZOD_PLAYER_DATA_DIR ${VEZOD_PLAYER_BUNDLE_DIR}/Contents/Resources/Data CACHE INTERNAL "")

add_executable(vezod-player ${CMAKE_CURRENT_LIST_DIR}/Player/main.cpp)
target_link_libraries(vezod-player PRIVATE VezodEngine)
set_target_properties(vezod-player PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEZOD_PLAYER_BUNDLE_DIR}/Contents/MacOS)

set(VEZOD_BUNDLE_DISPLAY_NAME "Vezod Demo")
set(VEZOD_BUNDLE_IDENTIFIER "org.vezod.demo")
set(VEZOD_BUNDLE_VERSION "1.0")
# The hardware report's statistics endpoint ("host" or "host:port"; empty: the
# player sends no report) and the salt of its hash, which the service checks.
set(VEZOD_HARDWARE_REPORT_HOST "" CACHE STRING "Host of the hardware report's statistics endpoint; empty sends none")
set(VEZOD_HARDWARE_REPORT_SALT "VezodPlayerHardwareStatsKey-" CACHE STRING "Salt of the hardware report's hash")
configure_file(${CMAKE_CURRENT_LIST_DIR}/Player/Info.plist.in ${VEZOD_PLAYER_BUNDLE_DIR}/Contents/Info.plist @ONLY)
file(MAKE_DIRECTORY ${VEZOD_PLAYER_BUNDLE_DIR}/Contents/Plugins ${VEZOD_PLAYER_DATA_DIR})

// The demo's online parts as Tools/run-player.sh runs them: the loopback
// services (Tools/LoopbackServices, a collector and a game service on
// 127.0.0.1) named to the player in VEZOD_DEMO_ONLINE_SERVICES and
// VEZOD_GAME_SERVICE_URL, and the demo bundle they are run with.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Support/LoopbackServices.h"

// The demo bundle as shipped, or built again from its description with the
// lines added, with the bundle's identifier (which names the player's
// persistent data folder) and that data in the test's own folders: the data
// root, and the cache root where an older player kept it (used while it holds
// the application's folder). What went wrong in the making, if anything, is
// in `failure`.
struct OnlineDemoBundle
{
    explicit OnlineDemoBundle(const char* name, const std::string& addedLines = std::string());

    // Starts the player with the services named as Tools/run-player.sh names
    // them, and the environment's other variables (name, value).
    std::unique_ptr<PlayerProcess> Start(const LoopbackServices& services, const std::vector<std::string>& arguments,
                                         const std::vector<std::pair<std::string, std::string>>& more = {});

    PlayerBundle bundle;
    std::string data;
    std::string dataHome;
    std::string failure;
};

// The headless picture run (SDL's offscreen video driver, the screenshot into
// "shot.png") of the demo with the loopback services, run to its end: as
// shipped, or built again for the GL core device ("graphics-apis 17"). The GL
// core run is shared by the tests that read it (the device's own and the
// leaderboard window's on it): started by the first of them in a test
// process, its bundle removed when the process ends.
DemoPictureRun RunOnlineDemoPictures(OnlineDemoBundle& demo);
const DemoPictureRun& SharedGLCoreOnlineDemoPictureRun();

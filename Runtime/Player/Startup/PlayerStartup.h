// The engine's side of starting and stopping the player: the process runtime,
// the data folder and the built-in resource remaps, the engine's start without
// and with graphics, the start-of-play screen, the first scene, and shutdown
// with the destruction of every object in a fixed order. The application shell
// decides where things are and in which order these run. Main thread only.
#pragma once

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

// Memory manager, file system and every registered static initialiser; a second
// call does nothing. RuntimeCleanup undoes it, once.
void RuntimeInitialize();
void RuntimeCleanup();
bool IsRuntimeInitialized();

// The first of Contents/Resources/Data, Contents/Data and a Data folder beside the
// bundle that holds a file "mainData"; empty when none does. Looked up once: every
// later call answers the first call's result.
std::string SelectDataFolder();
// The folder of the managed runtime's native libraries inside the bundle.
std::string GetApplicationNativeLibsPath();
void AddPathRemapsForBuiltinResources(const std::string& contentsPath);

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& contentsPath);
bool InitializeEngineNoGraphics();
bool PlayerInitEngineGraphics(bool batchMode);
// A second call while graphics are up succeeds without doing anything.
bool InitializeEngineGraphics(bool batchMode);
bool IsEngineGraphicsInitialized();

// Start-of-play screen: the windowed player's stored or default resolution, or
// the batch-mode screen; each answers the screen manager's result.
bool SwitchToStandaloneDefaultSettings();
bool SwitchToBatchmode();

void PlayerLoadFirstScene();
void PlayerStartFirstScene();
// The first pause and focus notifications, once, after the first scene.
void PlayerInitState();

// The browser plug-in version of the web start-up variants; 0 in this player.
int GetPluginVersion();
// Start-up for a host that embeds the engine over one folder: the persistent
// manager, remaps and both engine halves (graphics never in batch mode) and the
// GPU check, without settings, managers or plug-ins. No caller in this player.
bool PlayerInitEngineWebNoGraphics(const std::string& folder, int pluginVersion);
bool PlayerInitEngineWebGraphics();
bool PlayerInitEngineWeb(const std::string& folder, int pluginVersion);

// Shutdown. PlayerCleanup answers false, changing nothing, when a script cancels
// the quit (unless forced); true once the player has shut down.
bool PlayerCleanup(bool forceQuit);
void CleanupEngine();
bool CleanupEngineGraphics();
void CleanupAllObjects();

// The game world: scene game objects (neither persistent nor hide-flag 4) and
// the scene-level managers.
void DestroyWorld();
void CollectWorldObjects(dynamic_array<int>& instanceIDs);
void CollectSceneGameObjects(dynamic_array<int>& instanceIDs);
void DestroyWorldObjects(const dynamic_array<int>& instanceIDs);
// What follows a scene load (the clean-up after it and the scene's
// post-processing, which does nothing in the player) is run by the scene load
// operation itself; the player answers its questions through the loading
// services it installs (InstallPlayerLoadingServices).

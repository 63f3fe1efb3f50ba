// The settings managers of a "mainData" file: player settings, input manager,
// build settings and quality settings, made with their defaults, shaped by the
// caller and written through their own transfers.
//
// The managers are real engine objects (the classes must be registered); the
// set destroys them when it goes.
#pragma once

#include <cstdint>

class SerializedFileWriter;
class PlayerSettings;
class InputManager;
class BuildSettings;
class QualitySettings;

class GlobalManagerSet
{
public:
    GlobalManagerSet();
    ~GlobalManagerSet();
    GlobalManagerSet(const GlobalManagerSet&) = delete;
    GlobalManagerSet& operator=(const GlobalManagerSet&) = delete;

    PlayerSettings& Player() { return *m_Player; }
    InputManager& Input() { return *m_Input; }
    BuildSettings& Build() { return *m_Build; }
    QualitySettings& Quality() { return *m_Quality; }

    // Adds the four managers in manager-slot order (player settings, input,
    // build settings, quality settings) under consecutive local identifiers from
    // the first; answers the next free identifier.
    int64_t AddTo(SerializedFileWriter& writer, int64_t firstLocalIdentifier = 1);

private:
    PlayerSettings* m_Player;
    InputManager* m_Input;
    BuildSettings* m_Build;
    QualitySettings* m_Quality;
};

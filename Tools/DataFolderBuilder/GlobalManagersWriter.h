// The global managers of a "mainData" file: every manager the player loads from
// it whose class this build has (player settings, input manager, build and
// quality settings, tags, graphics settings, time manager, delayed calls and
// whatever later subsystems add), made with their defaults, shaped by the
// caller and written through their own transfers. The script manager and the
// initialise-on-load manager are ScriptManagerSet's: they carry the game's
// assemblies.
//
// The managers are real engine objects (the classes must be registered); the
// set destroys them when it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"

class SerializedFileWriter;
class Object;
class PlayerSettings;
class InputManager;
class BuildSettings;
class QualitySettings;
class TimeManager;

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
    // Null when the build has no such class.
    TimeManager* Time() { return m_Time; }

    // The manager of a context slot after the four settings managers, or null.
    Object* Other(int slot);
    // For a manager the caller writes itself (the resource catalogue, say): the
    // set drops its own of that context slot. The four settings managers stay.
    void LeaveOut(int slot);

    // Adds the four settings managers (player settings, input, build settings,
    // quality settings) under consecutive local identifiers from the first,
    // then the other managers in the order of their context slots; answers the
    // next free identifier. References between objects of the file need
    // kTransferFileReferences (and the file as the writing name space).
    int64_t AddTo(SerializedFileWriter& writer, int64_t firstLocalIdentifier = 1, TransferInstructionFlags flags = kNoTransferInstructionFlags);
    // How many managers AddTo writes.
    int GetCount() const;

private:
    PlayerSettings* m_Player;
    InputManager* m_Input;
    BuildSettings* m_Build;
    QualitySettings* m_Quality;
    TimeManager* m_Time = nullptr;
    // The managers after the settings, in slot order (m_Time among them), with
    // their slots.
    std::vector<Object*> m_Others;
    std::vector<int> m_OtherSlots;
};

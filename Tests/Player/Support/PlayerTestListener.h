// A component that hears the player's pause, focus and quit messages, for the
// tests of the notifications; it can refuse a quit the way a script does.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"

constexpr ClassIDType kPlayerTestListenerClassID = static_cast<ClassIDType>(318);

class PlayerTestListener : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(PlayerTestListener, Vezod::Component)

public:
    PlayerTestListener(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

    // "OnApplicationPause true", "OnApplicationFocus false", "OnApplicationQuit"...
    static std::vector<std::string> s_Heard;
    // While set, every quit message clears the quit flag again.
    static bool s_RefuseQuit;
};

// Registers the class and its message handlers; before the class registry is built.
void RegisterPlayerTestListenerClass();
void RegisterPlayerTestListenerMessages();

// A test component that records the camera and renderer messages its game
// object receives, for the camera tests and the render-scene tool.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

constexpr ClassIDType kCallbackRecorderClassID = static_cast<ClassIDType>(312);

// Records the camera and renderer messages its game object receives, in order,
// into one log shared by every recorder; it asks for "OnWillRenderObject".
class CallbackRecorder : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(CallbackRecorder, Vezod::Component)

public:
    CallbackRecorder(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    uint32_t CalculateSupportedMessages() override { return Vezod::GameObject::kSupportsOnWillRenderObject; }
    static void InitializeClass();

    static std::vector<std::string>& Log();
    // Called from the handler of the message of that name, when set.
    static std::function<void(CallbackRecorder&, const char*)>& Hook();
};

// Registers the class (before the classes are initialised).
void RegisterCallbackRecorderClass();

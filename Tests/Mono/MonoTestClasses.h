// Engine classes the scripting-host tests add to the registry.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/NamedObject.h"

// IDs the fixed class table leaves free.
constexpr ClassIDType kMonoTestComponentClassID = static_cast<ClassIDType>(315);

// A plain engine component; the test scripts hold a managed class of the same
// name outside the engine assembly.
class MonoTestComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(MonoTestComponent, Vezod::Component)

public:
    MonoTestComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
};

void RegisterMonoTestClasses();

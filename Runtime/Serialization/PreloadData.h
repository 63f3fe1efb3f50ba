// The small asset stored with a scene's shared assets (at local identifier 1)
// or with a bundle: the objects to load before the rest, and the asset bundles
// whose preload data must be loaded too.
#pragma once

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class PreloadData : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    PreloadData(MemLabelId label, ObjectCreationMode mode);
    ~PreloadData() override;

    // A preload list holds nothing alive of its own.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // In stored order.
    dynamic_array<PPtr<Object> > m_Assets;
    std::vector<ConstantString> m_Dependencies;
};

void RegisterClass_PreloadData();

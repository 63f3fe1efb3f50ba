// Classes with references, shared by the cloning and unused-asset tests.
#pragma once

#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Objects/GameObjectTestSupport.h"

// Test classes take IDs the fixed table leaves free.
constexpr ClassIDType kTestReferencingAssetClassID = static_cast<ClassIDType>(285);
constexpr ClassIDType kTestReferencingComponentClassID = static_cast<ClassIDType>(286);

// An asset with two references and some data (the payload makes it as large as
// a test wants).
class TestReferencingAsset : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TestReferencingAsset, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TestReferencingAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    PPtr<Object> first;
    PPtr<Object> second;
    int value = 0;
    std::vector<int> payload;
};

// A component with two references; records how it was awoken.
class TestReferencingComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestReferencingComponent, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TestReferencingComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override { awakeModes.push_back(mode); }

    PPtr<Object> target;
    PPtr<Object> asset;
    int value = 0;
    std::vector<int> awakeModes;  // not serialized
};

// Registers the classes (once per process) on top of the game-object environment.
void EnsureCloneTestEnvironment();

// Classes, files and a fixture for the persistent manager tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

// IDs the fixed class table leaves free.
constexpr ClassIDType kPMTestAssetClassID = static_cast<ClassIDType>(293);
constexpr ClassIDType kPMTestComponentClassID = static_cast<ClassIDType>(294);
constexpr ClassIDType kPMTestTransformClassID = static_cast<ClassIDType>(295);
constexpr ClassIDType kPMTestVersionedAssetClassID = static_cast<ClassIDType>(296);

// Stored as {int32 m_Value, PPtr m_Reference (int32 file, int64 path)}: 16 bytes.
class PMTestAsset : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(PMTestAsset, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    PMTestAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void CheckConsistency() override;

    int32_t m_Value = 0;
    PPtr<Object> m_Reference;
    bool m_ThreadedAwakeCalled = false;
};

class PMTestComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(PMTestComponent, Vezod::Component)

public:
    PMTestComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
};

// A transform that records its awake calls, so that the awake order of root and
// child transforms can be seen. Stored exactly as a Transform.
class PMTestTransform : public Transform
{
    VEZOD_DECLARE_OBJECT_CLASS(PMTestTransform, Transform)

public:
    PMTestTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
};

// The current layout of an asset whose files may hold an older one:
// {int m_Value, float m_Speed, string m_Title, PPtr m_Reference, int m_Added}.
// Reset gives the defaults that fields missing from a stored layout keep.
class PMTestVersionedAsset : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(PMTestVersionedAsset, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int32_t kDefaultAdded = 77;
    static constexpr float kDefaultSpeed = -1.5f;

    PMTestVersionedAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void Reset() override;

    int32_t m_Value = 0;
    float m_Speed = kDefaultSpeed;
    std::string m_Title;
    PPtr<Object> m_Reference;
    int32_t m_Added = kDefaultAdded;
};

// What the test classes' awake and consistency calls saw, in order.
struct AwakeRecord
{
    int instanceID;
    bool consistency;  // a CheckConsistency call, else an AwakeFromLoad
    AwakeFromLoadMode mode;
};
std::vector<AwakeRecord>& GetAwakeRecords();

// Registers the test classes once per process. registerMore (when given) runs
// after the class table is filled and before the registry is built, so that a
// test binary can put stand-ins under the IDs of classes not linked into it.
void EnsurePersistentManagerTestClasses(void (*registerMore)() = nullptr);

// The 16 stored bytes of a PMTestAsset.
std::vector<uint8_t> PMTestAssetBytes(int32_t value, int32_t referenceFile, int64_t referencePath);

// One object of a test file.
struct TestFileObject
{
    int64_t localIdentifier;
    int32_t value;
    int32_t referenceFile;
    int64_t referencePath;
    int classID = kPMTestAssetClassID;
};
// Writes a version-15 file without type trees; false when it cannot be written.
bool WriteTestFile(const std::string& path, const std::vector<TestFileObject>& objects,
                   const std::vector<std::string>& externals = std::vector<std::string>());

// Starts the file system and the read thread, makes a fresh global persistent
// manager in a scratch folder that is also the current directory, and on
// teardown destroys every object the test loaded and the manager.
class PersistentManagerFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsurePersistentManagerTestClasses(); }
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    // Writes a file of the objects that make produces under the instance IDs
    // their locals map to in that file; references to other files go through
    // the externals, in their order. The objects are unloaded afterwards.
    bool WriteFile(const std::string& name, const std::vector<int64_t>& locals,
                   const std::function<std::vector<Object*>(const std::vector<int>&)>& make,
                   const std::vector<std::string>& externals = std::vector<std::string>());
    static int IDOf(const std::string& path, int64_t local);

    std::string m_Folder;
    std::string m_PreviousDirectory;
};

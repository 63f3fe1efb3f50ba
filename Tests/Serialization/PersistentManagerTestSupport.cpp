/*
 * Supplies the persistent manager tests with object classes, hand-made serialized files and a
 * fixture that runs in its own scratch folder. Awake and consistency calls append to one
 * process-wide list, which SetUp clears and WriteFile clears again once its own objects are gone,
 * so a test sees what its loads caused. Files come about in two ways: WriteTestFile packs raw
 * bytes with no object in memory, while WriteFile serializes live objects and then removes their
 * traces from the manager. The classes have to be registered before objects of them are produced,
 * which the suite setup does.
 */
#include "Tests/Serialization/PersistentManagerTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(PMTestAsset, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PMTestAsset)
VEZOD_IMPLEMENT_OBJECT_CLASS(PMTestComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(PMTestTransform, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(PMTestVersionedAsset, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PMTestVersionedAsset)

template<class TransferFunction>
void PMTestAsset::Transfer(TransferFunction& transfer)
{
    // The call order is the stored order, since a streamed read takes fields by position and not
    // by name. PMTestAssetBytes packs the same layout by hand, so a change here needs the same
    // change there.
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Reference, "m_Reference");
}

template<class TransferFunction>
void PMTestVersionedAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Title, "m_Title");
    transfer.Transfer(m_Reference, "m_Reference");
    transfer.Transfer(m_Added, "m_Added");
}

void PMTestVersionedAsset::Reset()
{
    Super::Reset();
    m_Value = 0;
    m_Speed = kDefaultSpeed;
    m_Title.clear();
    m_Reference = PPtr<Object>();
    m_Added = kDefaultAdded;
}

std::vector<AwakeRecord>& GetAwakeRecords()
{
    // Built on first use, so it is ready whenever the first awake call arrives. A single list for
    // the classes keeps their calls in true relative order.
    static std::vector<AwakeRecord> s_Records;
    return s_Records;
}

void PMTestAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GetAwakeRecords().push_back({GetInstanceID(), false, mode});
}

void PMTestAsset::AwakeFromLoadThreaded()
{
    m_ThreadedAwakeCalled = true;
}

void PMTestAsset::CheckConsistency()
{
    // A consistency check has no awake mode, so the invalid one fills the field; the true flag
    // tells the two kinds of record apart.
    GetAwakeRecords().push_back({GetInstanceID(), true, kAwakeFromLoadInvalid});
}

void PMTestComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GetAwakeRecords().push_back({GetInstanceID(), false, mode});
}

void PMTestComponent::CheckConsistency()
{
    GetAwakeRecords().push_back({GetInstanceID(), true, kAwakeFromLoadInvalid});
}

void PMTestTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GetAwakeRecords().push_back({GetInstanceID(), false, mode});
}

void EnsurePersistentManagerTestClasses(void (*registerMore)())
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterInitializeClassCallback(kPMTestAssetClassID, &PMTestAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kPMTestComponentClassID, &PMTestComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kPMTestTransformClassID, &PMTestTransform::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kPMTestVersionedAssetClassID, &PMTestVersionedAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    if (registerMore != nullptr)
        registerMore();
    Object::InitializeAllClasses();
}

std::vector<uint8_t> PMTestAssetBytes(int32_t value, int32_t referenceFile, int64_t referencePath)
{
    // Value, file index and path sit at offsets 0, 4 and 8 in the host's byte order. (11, 0, 2)
    // stores the value 11 and a reference to local identifier 2 in the same file.
    std::vector<uint8_t> bytes(16);
    std::memcpy(&bytes[0], &value, 4);
    std::memcpy(&bytes[4], &referenceFile, 4);
    std::memcpy(&bytes[8], &referencePath, 8);
    return bytes;
}

bool WriteTestFile(const std::string& path, const std::vector<TestFileObject>& objects, const std::vector<std::string>& externals)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    for (const TestFileObject& object : objects)
    {
        std::vector<uint8_t> bytes = PMTestAssetBytes(object.value, object.referenceFile, object.referencePath);
        writer.AddObjectBytes(object.localIdentifier, object.classID, object.classID, bytes.data(), bytes.size());
    }
    // A reference counts externals from 1 in the order given here, because file 0 means the file
    // itself. With {2, 22, 1, 7}, object 2 points at local identifier 7 of the first external.
    for (const std::string& external : externals)
    {
        FileIdentifier identifier;
        identifier.pathName = external;
        writer.AddExternal(identifier);
    }
    return writer.WriteToFile(path);
}

void PersistentManagerFixture::SetUp()
{
    if (!FileSystemIsMounted())
        FileSystem::Start();
    InitializeAsyncReadManager();
    const char* root = getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/vezod-pm-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    ASSERT_NE(mkdtemp(text.data()), nullptr);
    m_Folder = text.data();
    m_PreviousDirectory = File::GetCurrentDirectory();
    File::SetCurrentDirectory(m_Folder);
    InitPathNamePersistentManager();
    GetAwakeRecords().clear();
}

void PersistentManagerFixture::TearDown()
{
    if (GetPersistentManagerPtr() != nullptr)
    {
        // Objects still waiting for integration were never entered in the map.
        GetPersistentManager().IntegrateAllThreadedObjects();
        dynamic_array<Object*> loaded(kMemTempAlloc);
        Object::FindObjectsOfType(kPMTestAssetClassID, loaded);
        Object::FindObjectsOfType(kPMTestComponentClassID, loaded);
        Object::FindObjectsOfType(kPMTestVersionedAssetClassID, loaded);
        for (Object* object : loaded)
            DestroySingleObject(object);
    }
    CleanupPersistentManager();
    // The process leaves the folder before deleting it, so that the next test does not start in a
    // directory that no longer exists.
    File::SetCurrentDirectory(m_PreviousDirectory);
    if (!m_Folder.empty())
    {
        std::string command = "rm -rf '" + m_Folder + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Folder;
    }
}

int PersistentManagerFixture::IDOf(const std::string& path, int64_t local)
{
    return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, local);
}

bool PersistentManagerFixture::WriteFile(const std::string& name, const std::vector<int64_t>& locals,
                                    const std::function<std::vector<Object*>(const std::vector<int>&)>& make,
                                    const std::vector<std::string>& externals)
{
    // References are written relative to the file, so it must be a loaded name
    // space with its externals while its objects are written: a placeholder
    // stands in for it.
    PersistentManager& manager = GetPersistentManager();
    if (!WriteTestFile(Path(name), {{999999, 0, 0, 0}}, externals) || manager.GetSerializedFileInternal(name) == nullptr)
        return false;
    int fileIndex = manager.InsertPathNameInternal(name, false);
    std::vector<int> ids;
    // Asking for the ID creates the mapping, so make can produce its objects under IDs that the
    // writer later translates back to these local identifiers.
    for (int64_t local : locals)
        ids.push_back(manager.GetInstanceIDFromPathAndFileID(name, local));
    std::vector<Object*> objects = make(ids);
    if (objects.size() != locals.size())
        return false;
    for (Object* object : objects)
    {
        if (object == nullptr)
            return false;
    }

    SerializedFileWriter writer;
    manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddObject(*objects[i], locals[i], kTransferFileReferences);
    manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    for (const std::string& external : externals)
    {
        FileIdentifier identifier;
        identifier.pathName = external;
        writer.AddExternal(identifier);
    }
    // Components go before the game objects that own them.
    for (size_t i = objects.size(); i-- > 0;)
        UnloadObject(objects[i]);
    // The file is then as a player first sees it, written by another process:
    // nothing in this one names its objects yet.
    for (int id : ids)
        manager.MakeObjectUnpersistent(id, kDontDestroyFromFile);
    // The open stream still describes the placeholder. Dropping it makes the next access open the
    // file written below.
    manager.UnloadStream(name);
    GetAwakeRecords().clear();
    return writer.WriteToFile(Path(name));
}

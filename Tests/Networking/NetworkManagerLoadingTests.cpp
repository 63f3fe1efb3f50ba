// The network manager as a game's "mainData" stores it: its settings and the map
// of prefabs that network instantiation may make, laid out by hand from the
// stored form's table, written by the data-folder builder beside a prefab and
// loaded by the player's own manager loading into the manager's slot.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Objects/GameObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// Little-endian fields, as a file of this byte order stores them.
struct StoredBytes
{
    std::vector<uint8_t> bytes;
    template<class T>
    void Put(T value)
    {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), at, at + sizeof(T));
    }
};

struct PrefabEntry
{
    VezodGUID guid;
    int64_t pathID;
};

// "m_DebugLevel" int, "m_Sendrate" float, then the map: its count, and per
// entry the GUID's four words and the reference's file and path identifiers.
std::vector<uint8_t> ManagerBytes(int32_t debugLevel, float sendRate, const std::vector<PrefabEntry>& prefabs)
{
    StoredBytes stored;
    stored.Put(debugLevel);
    stored.Put(sendRate);
    stored.Put(int32_t(prefabs.size()));
    for (const PrefabEntry& prefab : prefabs)
    {
        for (uint32_t word : prefab.guid.data)
            stored.Put(word);
        stored.Put(int32_t(0));
        stored.Put(prefab.pathID);
    }
    return stored.bytes;
}

// The tree as lines of name and type, one tab per level.
void Describe(TypeTreeIterator node, int depth, std::vector<std::string>& lines)
{
    lines.push_back(std::string(size_t(depth), '\t') + node.Name() + " " + node.Type());
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        Describe(child, depth + 1, lines);
}

class NetworkManagerLoadingTests : public GameObjectTestFixture
{
protected:
    void SetUp() override
    {
        GameObjectTestFixture::SetUp();
        // The slots' classes, as the player's start-up names them.
        ManagerContextInitializeClasses();
        if (!FileSystemIsMounted())
            FileSystem::Start();
        InitializeAsyncReadManager();
        ASSERT_FALSE(m_Scratch.Path().empty());
        m_PreviousDirectory = File::GetCurrentDirectory();
        File::SetCurrentDirectory(m_Scratch.Path());
        InitPathNamePersistentManager();
    }
    void TearDown() override
    {
        if (Object* manager = GetManagerFromContext(ManagerContext::kNetworkManager))
            DestroySingleObject(manager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        CleanupPersistentManager();
        File::SetCurrentDirectory(m_PreviousDirectory);
        GameObjectTestFixture::TearDown();
    }

    TemporaryFolder m_Scratch {"vezod-network-manager"};
    std::string m_PreviousDirectory;
};
}  // namespace

TEST_F(NetworkManagerLoadingTests, TheStoredFormIsTheSettingsThenThePrefabMap)
{
    NetworkManager* manager = ProduceObject<NetworkManager>();
    manager->Reset();
    manager->SetDebugLevel(2);
    manager->SetSendRate(30);
    NetworkAssetToPrefab prefabs;
    prefabs[VezodGUID(5, 6, 7, 8)] = PPtr<Vezod::GameObject>();
    prefabs[VezodGUID(1, 2, 3, 4)] = PPtr<Vezod::GameObject>();
    manager->SetAssetToPrefab(prefabs);
    std::vector<uint8_t> written;
    WriteObjectData(*manager, false, kNoTransferInstructionFlags, written);
    // Entries in the order of their GUIDs' words.
    EXPECT_EQ(written, ManagerBytes(2, 30, {{VezodGUID(1, 2, 3, 4), 0}, {VezodGUID(5, 6, 7, 8), 0}}));

    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*manager, tree);
    std::vector<std::string> lines;
    Describe(tree.Root(), 0, lines);
    const std::vector<std::string> expected = {
        "Base NetworkManager",
        "\tm_DebugLevel int",
        "\tm_Sendrate float",
        "\tm_AssetToPrefab map",
        "\t\tArray Array",
        "\t\t\tsize int",
        "\t\t\tdata pair",
        "\t\t\t\tfirst GUID",
        "\t\t\t\t\tdata[0] unsigned int",
        "\t\t\t\t\tdata[1] unsigned int",
        "\t\t\t\t\tdata[2] unsigned int",
        "\t\t\t\t\tdata[3] unsigned int",
        "\t\t\t\tsecond PPtr<GameObject>",
        "\t\t\t\t\tm_FileID int",
        "\t\t\t\t\tm_PathID SInt64",
    };
    EXPECT_EQ(lines, expected);
    // The map is hidden in the editor's inspector.
    TypeTreeIterator map = tree.Root().Children().Next().Next();
    EXPECT_EQ(map.GetNode()->m_MetaFlag & 1u, 1u);
    DestroySingleObject(manager);
}

TEST_F(NetworkManagerLoadingTests, ALoadedMainDataFillsTheManagersSlot)
{
    Vezod::GameObject& ship = *ProduceObject<Vezod::GameObject>();
    ship.Reset();
    ship.SetName("Ship");
    SerializedFileWriter writer;
    {
        // The stored type as this build describes it, and bytes laid out by hand
        // that name the prefab stored beside the manager under two GUIDs.
        NetworkManager* shape = ProduceObject<NetworkManager>();
        shape->Reset();
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(*shape, tree);
        DestroySingleObject(shape);
        writer.AddType(kNetworkManagerClassID, &tree);
        const std::vector<uint8_t> bytes = ManagerBytes(1, 20, {{VezodGUID(9, 0, 0, 1), 2}, {VezodGUID(3, 0, 0, 1), 2}});
        writer.AddObjectBytes(1, kNetworkManagerClassID, kNetworkManagerClassID, bytes.data(), bytes.size());
        writer.AddObject(ship, 2);
    }
    ASSERT_TRUE(writer.WriteToFile(m_Scratch.Path() + "/mainData"));
    DestroySingleObject(&ship);

    LogCapture log;
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData", 1u << ManagerContext::kNetworkManager), "");
    EXPECT_TRUE(log.Errors().empty()) << (log.Errors().empty() ? "" : log.Errors()[0]);
    NetworkManager* loaded = GetNetworkManagerPtr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDebugLevel(), 1);
    EXPECT_EQ(loaded->GetSendRate(), 20.0f);
    const NetworkAssetToPrefab& map = loaded->GetAssetToPrefab();
    ASSERT_EQ(map.size(), 2u);
    Vezod::GameObject* prefab = map.begin()->second;
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->GetName(), std::string("Ship"));
    EXPECT_EQ(map.rbegin()->second, map.begin()->second);
    // The reverse map, rebuilt on load, names the prefab by its first GUID.
    ASSERT_EQ(loaded->GetPrefabToAsset().size(), 1u);
    EXPECT_EQ(loaded->GetPrefabToAsset().begin()->second, VezodGUID(3, 0, 0, 1));
    // A session runs on the loaded manager as on any other.
    EXPECT_EQ(loaded->InitializeServer(2, 0, false), 0);
    EXPECT_TRUE(loaded->IsServer());
    loaded->Disconnect(0);
    DestroySingleObject(prefab);
}

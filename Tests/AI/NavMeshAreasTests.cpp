// The navigation areas: defaults, names, costs, the stored form and the
// comparison of bake parameters.
#include <gtest/gtest.h>

#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Holds nothing but the area list and transfers it under the manager's type string, so a test can
// choose how many areas are stored, here 5 or 32, and let NavMeshAreas read them.
struct StoredAreas
{
    std::vector<NavMeshAreas::NavMeshAreaData> areas;
    static const char* GetTypeString() { return "NavMeshAreas"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(areas, "areas", static_cast<TransferMetaFlags>(0x800));
    }
};

// Classes are registered before Produce asks for one by its ID, and Reset puts the default areas
// in place. The caller owns the object and ends with DestroySingleObject. It is not set in the
// manager context.
NavMeshAreas& NewAreas()
{
    NavTest::EnsureClassesRegistered();
    NavMeshAreas& areas = *static_cast<NavMeshAreas*>(Object::Produce(kNavMeshAreasClassID, 0, kMemBaseObject, kCreateObjectDefault));
    areas.Reset();
    return areas;
}
}  // namespace

TEST(NavMeshAreas, NewManagerNamesAndCosts)
{
    NavMeshAreas& areas = NewAreas();
    EXPECT_EQ(2.0f, areas.GetAreaCost(2));
    EXPECT_EQ(1.0f, areas.GetAreaCost(31));
    EXPECT_EQ(2, areas.GetAreaFromName("Jump"));
    EXPECT_EQ(0, areas.GetAreaFromName("Walkable"));
    // The lookup is case-sensitive, and a name that matches no area gives -1.
    EXPECT_EQ(-1, areas.GetAreaFromName("walkable"));
    EXPECT_EQ(3, areas.GetAreaFromName(""));
    // Only named areas are listed: 32 areas exist, yet three names come back.
    EXPECT_EQ((std::vector<std::string>{"Walkable", "Not Walkable", "Jump"}), areas.GetAreaNames());
    {
        LogCapture capture;
        // The obsolete name still resolves to area 0, at the price of one warning.
        EXPECT_EQ(0, areas.GetAreaFromName("Default"));
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ("The area name 'Default' is obsolete, please use 'Walkable' instead.", capture.Entries()[0].message);
        EXPECT_EQ(LogType_Warning, capture.Entries()[0].type);
    }
    DestroySingleObject(&areas);
}

TEST(NavMeshAreas, CostsAreStoredAsGivenAndBadIndicesRefused)
{
    NavMeshAreas& areas = NewAreas();
    // Area costs are not clamped: -1 and 0 come back unchanged, whereas the agent's speed setter
    // turns -1 into 0.
    for (float cost : {-1.0f, 0.0f, 7.5f})
    {
        areas.SetAreaCost(4, cost);
        EXPECT_EQ(cost, areas.GetAreaCost(4));
    }
    LogCapture capture;
    // The last valid index is 31. Setter and getter each log one error for 32, and the getter
    // answers 0.
    areas.SetAreaCost(32, 9.0f);
    EXPECT_EQ(0.0f, areas.GetAreaCost(32));
    EXPECT_EQ((std::vector<std::string>{"Index out of bounds", "Index out of bounds"}), capture.Errors());
    // The refused write must not have landed in a valid slot, as it would if 32 were wrapped to 0
    // or clamped to 31.
    for (unsigned int i = 0; i < 32; ++i)
        EXPECT_NE(9.0f, areas.GetAreaCost(i));
    DestroySingleObject(&areas);
}

TEST(NavMeshAreas, StoredDefaultIsRenamedAndShortListsKeepTheRest)
{
    NavMeshAreas& areas = NewAreas();
    StoredAreas stored;
    // Entries 0 to 4 are replaced by the read, including 1 to 3, which stay default-constructed
    // here; areas 5 to 31 keep what Reset gave them.
    stored.areas.resize(5);
    stored.areas[0].name = "Default";
    stored.areas[0].cost = 3.0f;
    stored.areas[4].name = "Water";
    stored.areas[4].cost = 4.0f;
    ReadVersionOne(stored, areas);
    EXPECT_EQ("Walkable", areas.GetArea(0).name);
    EXPECT_EQ(3.0f, areas.GetAreaCost(0));
    EXPECT_EQ(4, areas.GetAreaFromName("Water"));
    EXPECT_EQ("", areas.GetArea(2).name) << "a stored empty name replaces the reset one";
    EXPECT_EQ(1.0f, areas.GetAreaCost(20)) << "areas past the stored list keep their values";

    // A full list of 32 read with the streamed reader.
    stored.areas.assign(32, NavMeshAreas::NavMeshAreaData());
    // Each cost equals its index, so a read that stops early or shifts by an entry shows up as
    // something other than 31 in the last area.
    for (int i = 0; i < 32; ++i)
        stored.areas[i].cost = static_cast<float>(i);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        stored.Transfer(transfer);
        ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    // The size of the buffer bounds the reader, so it is taken only after the writer has completed
    // and left its scope.
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    areas.VirtualRedirectTransfer(reader);
    // This fails if the manager asks for more bytes than StoredAreas wrote, for instance when a
    // field is added on one side only.
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    reader.GetCachedReader().End();
    EXPECT_EQ(31.0f, areas.GetAreaCost(31));
    DestroySingleObject(&areas);
}

TEST(NavMeshAreas, TheModuleRegistersBothClassesAndTheAreasFillSlotFifteen)
{
    NavTest::EnsureClassesRegistered();
    EXPECT_TRUE(Object::IsClassIDProducible(kNavMeshAreasClassID));
    EXPECT_TRUE(Object::IsClassIDProducible(kNavMeshDataClassID));
    EXPECT_EQ(kNavMeshDataClassID, Object::StringToClassID("NavMeshData"));
    // The slot is looked up in a local context, not in the current one that SetManagerPtrInContext
    // fills.
    ManagerContext context;
    context.InitializeClasses();
    EXPECT_EQ(kNavMeshAreasClassID, context.m_ManagerClassIDs[ManagerContext::kNavMeshAreas]);
}

TEST(NavMeshAreas, BakeParametersCompareWithoutTheCellSize)
{
    const NavMeshParams base{8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    NavMeshParams cell = base;
    cell.cellSize = 0.3f;
    EXPECT_TRUE(CompareNavMeshParams(base, cell));
    NavMeshParams radius = base;
    // The comparison has a tolerance: a difference of 0.00002 counts as a change, while the
    // 0.000005 used for the climb below does not.
    radius.walkableRadius += 0.00002f;
    EXPECT_FALSE(CompareNavMeshParams(base, radius));
    NavMeshParams close = base;
    close.walkableClimb += 0.000005f;
    EXPECT_TRUE(CompareNavMeshParams(base, close));
}

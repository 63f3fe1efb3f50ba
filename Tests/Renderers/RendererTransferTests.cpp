// The stored form of renderers through the project's own writer and readers:
// a mesh renderer's fields round-trip through the streamed writer and reader,
// the layout lists the fields in file order with their flags, the stored
// light-probe flag reads back as 0 or 1, a short stored subset list is healed
// on load, and a filter stored with the older field name loads its mesh.
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"

namespace
{
using RendererTransferTest = RendererTest;

// The object has no game object and belongs to no fixture list, so each test that makes one
// destroys it itself at its end.
MeshRenderer& NewMeshRenderer()
{
    return *static_cast<MeshRenderer*>(Object::Produce(kMeshRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

TEST_F(RendererTransferTest, AMeshRendererRoundTripsThroughTheStreamedForm)
{
    // Fields get values unlike one another, so that two swapped or skipped fields in the transfer
    // show up in the reads below.
    MeshRenderer& stored = NewMeshRenderer();
    stored.SetEnabled(false);
    stored.SetCastShadows(2);
    stored.SetReceiveShadows(false);
    stored.SetLightmapIndexInt(7, kStaticLightmap);
    // 65535 is stored as the raw marker 0xFFFF, which has to survive the trip without being taken
    // for an index; the check reads the raw form for that reason.
    stored.SetLightmapIndexInt(65535, kDynamicLightmap);
    stored.SetLightmapST(Vector4f(0.5f, 0.25f, 0.125f, 2), kStaticLightmap);
    dynamic_array<MaterialReference> materials(kMemTempAlloc);
    // The ids name no loaded object. References are stored by id, so they can be compared after
    // reading without anything being resolved.
    materials.push_back(MaterialReference(4242));
    materials.push_back(MaterialReference(0));
    dynamic_array<uint32_t> subsets(kMemTempAlloc);
    // The list {1, 0} is the reverse of the identity list, so it cannot be mistaken for one the
    // renderer filled in by itself.
    subsets.push_back(1);
    subsets.push_back(0);
    stored.SetMaterialArray(materials, subsets);
    stored.SetStaticBatchRoot(PPtr<Transform>(777));
    stored.SetLightProbeUsage(0);
    stored.SetReflectionProbeUsage(2);
    stored.SetProbeAnchor(PPtr<Transform>(778));
    stored.SetSortingOrder(-3);
    const StoredObject bytes = StoreObject(stored);

    MeshRenderer& read = NewMeshRenderer();
    // The reader gets the bytes alone, without the type tree, so it depends on fields being read
    // in the order and with the widths they were written.
    ASSERT_TRUE(ReadStreamed(read, bytes.bytes));
    EXPECT_FALSE(read.GetEnabled());
    EXPECT_EQ(read.GetCastShadows(), 2);
    EXPECT_FALSE(read.GetReceiveShadows());
    EXPECT_EQ(read.GetLightmapIndexInt(kStaticLightmap), 7);
    EXPECT_EQ(read.GetLightmapIndexRaw(kDynamicLightmap), 0xFFFF);
    EXPECT_EQ(read.GetLightmapST(kStaticLightmap).w, 2.0f);
    ASSERT_EQ(read.GetMaterialCount(), 2);
    EXPECT_EQ(read.GetMaterial(0).GetInstanceID(), 4242);
    EXPECT_EQ(std::vector<uint32_t>(read.GetSubsetIndices().begin(), read.GetSubsetIndices().end()), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(read.GetStaticBatchRoot().GetInstanceID(), 777);
    EXPECT_EQ(read.GetLightProbeUsage(), 0);
    EXPECT_EQ(read.GetReflectionProbeUsage(), 2);
    EXPECT_EQ(read.GetProbeAnchor().GetInstanceID(), 778);
    EXPECT_EQ(read.GetSortingOrder(), -3);
    DestroySingleObject(&stored);
    DestroySingleObject(&read);
}

TEST_F(RendererTransferTest, TheLayoutListsTheFieldsInFileOrder)
{
    MeshRenderer& renderer = NewMeshRenderer();
    const StoredObject stored = StoreObject(renderer);
    std::vector<std::string> names;
    // Walks only the direct children of the root; the parts inside a vector or a reference are not
    // listed.
    for (TypeTreeIterator field = stored.tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(std::string(field.Name()) + ":" + field.Type());
    // The order and the types are the stored format itself. Moving, adding or retyping a field
    // changes the bytes that streamed readers go through, and has to be reflected here.
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>",
        "m_Enabled:bool",
        "m_CastShadows:UInt8",
        "m_ReceiveShadows:bool",
        "m_LightmapIndex:UInt16",
        "m_LightmapIndexDynamic:UInt16",
        "m_LightmapTilingOffset:Vector4f",
        "m_LightmapTilingOffsetDynamic:Vector4f",
        "m_Materials:vector",
        "m_SubsetIndices:vector",
        "m_StaticBatchRoot:PPtr<Transform>",
        "m_UseLightProbes:bool",
        "m_ReflectionProbeUsage:int",
        "m_ProbeAnchor:PPtr<Transform>",
        "m_SortingLayerID:int",
        "m_SortingOrder:SInt16",
        "m_AdditionalVertexStreams:PPtr<Mesh>",
    };
    EXPECT_EQ(names, expected);
    DestroySingleObject(&renderer);
}

// The older filter layout: the mesh under "m_LodMesh".
struct OlderMeshFilterLayout
{
    PPtr<Vezod::GameObject> gameObject;
    PPtr<Mesh> lodMesh;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(lodMesh, "m_LodMesh");
    }
};

TEST_F(RendererTransferTest, AFilterStoredWithTheOlderFieldNameLoadsItsMesh)
{
    OlderMeshFilterLayout layout;
    layout.lodMesh = PPtr<Mesh>(5151);
    MeshFilter& filter = *static_cast<MeshFilter*>(Object::Produce(kMeshFilterClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The bytes are read against the layout they were stored with, so fields are matched by name,
    // and m_LodMesh must be taken as the filter's mesh.
    ASSERT_TRUE(ReadTolerantly(filter, StoreLayout(layout, "MeshFilter")));
    EXPECT_EQ(filter.GetSharedMesh().GetInstanceID(), 5151);
    DestroySingleObject(&filter);
}

TEST_F(RendererTransferTest, AShortStoredSubsetListIsHealedOnLoad)
{
    MeshRenderer& stored = NewMeshRenderer();
    dynamic_array<MaterialReference> materials(3, MaterialReference(), kMemTempAlloc);
    // 9 is unlike any identity entry for three slots, so {9, 1, 2} shows the stored entry kept and
    // the other two filled in.
    dynamic_array<uint32_t> subsets(1, 9u, kMemTempAlloc);
    stored.SetMaterialArray(materials, subsets);
    const StoredObject bytes = StoreObject(stored);
    MeshRenderer& read = NewMeshRenderer();
    ASSERT_TRUE(ReadStreamed(read, bytes.bytes));
    // Loading consists of the read and then this call; the list is checked only after both.
    read.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(std::vector<uint32_t>(read.GetSubsetIndices().begin(), read.GetSubsetIndices().end()), (std::vector<uint32_t>{9, 1, 2}));
    DestroySingleObject(&stored);
    DestroySingleObject(&read);
}
}  // namespace

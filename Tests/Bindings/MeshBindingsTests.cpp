// The Mesh, MeshFilter and CombineInstance bindings from scripts: a mesh built
// from vertices, triangles, colours and texture coordinates and read back; two
// meshes stitched from lists into submeshes; the refusals of a mesh scripts may
// not touch (one logged error per call, nothing changed); range and argument
// errors, on live and destroyed meshes; meshes combined merged and as
// submeshes; a filter's shared and private meshes; a renderer's shared material.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class MeshBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(MeshBindings, AScriptBuildsAMeshAndReadsItBack)
{
    LogCapture log;
    EXPECT_EQ("4|1|0 0 0,2 0 0,2 1 0,0 1 0,|0 1 2 0 2 3|255/0/0/255,0/255/0/255,0/0/255/255,10/20/30/40,|0 0,1 0,1 1,0 1,|1 0.5 0/1 0.5 0|0 0 0|0 0 1|Triangles",
              CallProbe("MeshBuildAndReadBack"));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(MeshBindings, MeshesStitchedFromListsKeepTheirSubmeshes)
{
    LogCapture log;
    EXPECT_EQ("8|2|4 5 6 4 6 7|3.5 0.5 0|8|0|1 3", CallProbe("MeshFromLists"));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(MeshBindings, RangeAndArgumentErrorsAreTheScriptsToSee)
{
    LogCapture log;
    // Live mesh: topology of a submesh it lacks, a negative submesh count,
    // blend-shape names it lacks, triangles past the vertices, vertices too
    // few for the triangles.
    // Then the destroyed mesh: the null-object exception, the count check
    // that only logs, the index check that still raises.
    EXPECT_EQ("Triangles|1|ArgumentException:Blend shape data index out of range.|ArgumentException:Blend shape data index out of range.|6|4||"
              "NullReferenceException:|set|ArgumentException:Blend shape data index out of range.",
              CallProbe("MeshErrors"));
    const std::vector<std::string> errors = log.Errors();
    ASSERT_GE(errors.size(), 3u);
    EXPECT_EQ("Failed getting topology. Submesh index is out of bounds.", errors[0]);
    EXPECT_EQ("subMeshCount can't be set to negative value", errors[1]);
    EXPECT_EQ("subMeshCount can't be set to negative value", errors.back());
}

TEST_F(MeshBindings, AScriptCombinesMeshesMergedOrAsSubmeshes)
{
    LogCapture log;
    const std::string result = CallProbe("MeshCombine");
    // Merged: 8 vertices in one submesh around x = 6; as submeshes: the second
    // quad's triangles renumbered; an element naming no mesh is left out.
    EXPECT_EQ("8 1 12 6 0.5 0|8 2 4 5 6 4 6 7|4 1 True", result);
    for (const std::string& error : log.Errors())
        ADD_FAILURE() << error;
}

TEST_F(MeshBindings, AMeshScriptsMayNotTouchRefusesEveryDataCall)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName("Locked");
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    mesh->SetIsReadable(false);
    LogCapture log;
    EXPECT_EQ("0|set|0|0|0|0|done|0|False", CallProbe("MeshUnreadableCalls", Scripting::ScriptingWrapperFor(mesh)));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                "Not allowed to access vertices on mesh 'Locked'", "Not allowed to access vertices on mesh 'Locked'",
                                "Not allowed to access uv on mesh 'Locked'", "Not allowed to access colors on mesh 'Locked'",
                                "Not allowed to access triangles on mesh 'Locked'", "Not allowed to call GetIndices() on mesh 'Locked'",
                                "Not allowed to call RecalculateBounds() on mesh 'Locked'"}));
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    DestroySingleObject(mesh);
}

TEST_F(MeshBindings, AFiltersMeshIsItsOwnCopyOfTheSharedMesh)
{
    Vezod::GameObject& gameObject = NewGameObject("Filtered");
    std::string error;
    Vezod::Component* filter = AddComponent(gameObject, kMeshFilterClassID, nullptr, &error);
    ASSERT_NE(filter, nullptr) << error;
    ASSERT_NE(AddComponent(gameObject, kMeshRendererClassID, nullptr, &error), nullptr) << error;
    EXPECT_EQ("True True True True True 4", CallProbe("MeshFilterMeshes", Scripting::ScriptingWrapperFor(filter)));
    DestroyObjectHighLevel(&gameObject, true);
}
// A renderer's shared material is the object its slot holds, not a copy: a
// script that plays a movie on it or changes it changes what is drawn.
TEST_F(MeshBindings, ARenderersSharedMaterialIsTheObjectOfItsFirstSlot)
{
    Vezod::GameObject& gameObject = NewGameObject("Drawn");
    std::string error;
    Renderer* renderer = static_cast<Renderer*>(AddComponent(gameObject, kMeshRendererClassID, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error;
    Object* material = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
    material->SetName("Shared");
    // Without any slot: none, and the setter makes the first one.
    renderer->SetMaterialCount(0);
    EXPECT_EQ("True True Shared True",
              CallProbe("RendererSharedMaterial", Scripting::ScriptingWrapperFor(renderer), Scripting::ScriptingWrapperFor(material)));
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 0);

    renderer->SetMaterial(MaterialReference(material->GetInstanceID()), 0);
    EXPECT_EQ("Shared " + std::to_string(material->GetInstanceID()), CallProbe("RendererHeldMaterial", Scripting::ScriptingWrapperFor(renderer)));
    // A slot that holds an object of another class reads as none.
    Object* mesh = Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault);
    renderer->SetMaterial(MaterialReference(mesh->GetInstanceID()), 0);
    EXPECT_EQ("-", CallProbe("RendererHeldMaterial", Scripting::ScriptingWrapperFor(renderer)));
    DestroyObjectHighLevel(&gameObject, true);
    DestroySingleObject(material);
    DestroySingleObject(mesh);
}
}  // namespace

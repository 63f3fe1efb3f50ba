// What renderers take from the material class: a slot's own copy of its
// material (renderer.material), the primitives' default diffuse material and
// built-in mesh, and the unused-asset collection reaching shaders and textures
// through a material. These need the material class, so they run in the
// material tests' binary (the whole engine) on the recording device, with a
// built-in resources file holding the error shader and the cube mesh.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GarbageCollectSharedAssets.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

using Vezod::Material;

namespace
{
    const char* const kPlainShader = "Shader \"Test/RendererMaterial\" { SubShader { Pass { } } Fallback Off }";
    const int64_t kBuiltinCubeLocal = 10202;

    class RendererMaterialTest : public shaderasset::RecordingDeviceTest
    {
    protected:
        void SetUp() override
        {
            SetUpWith(true, [](SerializedFileWriter& writer) {
                MeshSpec cube;
                cube.name = "Cube";
                cube.shape = "cube";
                std::string error;
                Object* mesh = MakeShapeMesh(cube, error);
                ASSERT_NE(nullptr, mesh) << error;
                writer.AddObject(*mesh, kBuiltinCubeLocal);
                DestroySingleObject(mesh);
            });
        }
        void TearDown() override
        {
            for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            {
                Object* object = Object::IDToPointer(*it);
                if (object == nullptr)
                    continue;
                if (object->IsDerivedFrom(kGameObjectClassID))
                    DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
                else
                    DestroySingleObject(object);
            }
            SetIsWorldPlaying(m_WasPlaying);
            shaderasset::RecordingDeviceTest::TearDown();
        }

        template<class T>
        T* Track(T* object)
        {
            if (object != nullptr)
                m_Made.push_back(object->GetInstanceID());
            return object;
        }
        MeshRenderer& MakeRenderer(const char* name)
        {
            Vezod::GameObject* holder = Track(CreateGameObject(name, "MeshFilter", "MeshRenderer", static_cast<const char*>(nullptr)));
            return *static_cast<MeshRenderer*>(holder->QueryComponentImplementation(kMeshRendererClassID));
        }
        // A shader with no programs: unsupported, so it draws with the error shader.
        Shader* MakePlainShader()
        {
            LogCapture quiet;
            return m_Files.MakeShader(kPlainShader);
        }
        Material* MakeMaterial(const char* name)
        {
            Material* material = Track(Material::CreateMaterial(*MakePlainShader(), 0));
            material->SetName(name);
            return material;
        }

        bool m_WasPlaying = IsWorldPlaying();
        std::vector<int> m_Made;
    };
}

TEST_F(RendererMaterialTest, ASlotGetsItsOwnCopyOnceAndAnEmptySlotACopyOfTheDefault)
{
    SetIsWorldPlaying(true);
    MeshRenderer& renderer = MakeRenderer("Holder");
    Material* shared = MakeMaterial("Shared");
    renderer.SetMaterial(MaterialReference(shared->GetInstanceID()), 0);

    Object* copy = Track(renderer.GetAndAssignInstantiatedMaterial(0, false));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(shared, copy);
    EXPECT_STREQ("Shared (Instance)", copy->GetName());
    EXPECT_EQ(renderer.GetInstanceID(), static_cast<Material*>(copy)->GetOwnerInstanceID());
    EXPECT_EQ(copy->GetInstanceID(), renderer.GetMaterial(0).GetInstanceID());
    // The copy is the renderer's own: asked again, it is handed back as it is.
    EXPECT_EQ(copy, renderer.GetAndAssignInstantiatedMaterial(0, false));
    EXPECT_EQ(1, renderer.GetMaterialCount());

    // A slot past the count: a copy of the default diffuse material, the list
    // grown to hold it (the slot between stays empty).
    Material* fallback = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(nullptr, fallback);
    Object* defaultCopy = Track(renderer.GetAndAssignInstantiatedMaterial(2, false));
    ASSERT_NE(nullptr, defaultCopy);
    EXPECT_EQ(std::string(fallback->GetName()) + " (Instance)", defaultCopy->GetName());
    ASSERT_EQ(3, renderer.GetMaterialCount());
    EXPECT_TRUE(renderer.GetMaterial(1).IsNull());
    EXPECT_EQ(defaultCopy->GetInstanceID(), renderer.GetMaterial(2).GetInstanceID());
    EXPECT_EQ(nullptr, renderer.GetAndAssignInstantiatedMaterial(-1, false));
    EXPECT_EQ(3, renderer.GetMaterialCount());
}

TEST_F(RendererMaterialTest, OutsidePlayACopyIsStillMadeAfterTheLeakWarning)
{
    SetIsWorldPlaying(false);
    MeshRenderer& renderer = MakeRenderer("EditHolder");
    renderer.SetMaterial(MaterialReference(MakeMaterial("Edited")->GetInstanceID()), 0);
    const std::string warning = "Instantiating material due to calling renderer.material during edit mode.";
    {
        LogCapture log;
        EXPECT_NE(nullptr, Track(renderer.GetAndAssignInstantiatedMaterial(0, true)));
        EXPECT_FALSE(log.Contains(warning));
    }
    MeshRenderer& other = MakeRenderer("OtherHolder");
    other.SetMaterial(MaterialReference(MakeMaterial("Edited")->GetInstanceID()), 0);
    LogCapture log;
    Object* copy = Track(other.GetAndAssignInstantiatedMaterial(0, false));
    EXPECT_TRUE(log.Contains(warning));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(copy->GetInstanceID(), other.GetMaterial(0).GetInstanceID());
}

TEST_F(RendererMaterialTest, APrimitiveGetsItsBuiltinMeshAndTheDefaultDiffuseMaterial)
{
    Vezod::GameObject* cube = nullptr;
    {
        // The collider classes do not exist yet: the cube says so and goes on.
        LogCapture log;
        cube = Track(CreatePrimitive(kPrimitiveCube));
        EXPECT_FALSE(log.Contains("could not be loaded from the resource file")) << "the built-in cube is in the resources file";
    }
    ASSERT_NE(nullptr, cube);
    const MeshFilter* filter = static_cast<MeshFilter*>(cube->QueryComponentImplementation(kMeshFilterClassID));
    const MeshRenderer* renderer = static_cast<MeshRenderer*>(cube->QueryComponentImplementation(kMeshRendererClassID));
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(nullptr, renderer);
    Object* mesh = Object::IDToPointer(filter->GetSharedMesh().GetInstanceID());
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("Cube", mesh->GetName());
    ASSERT_EQ(1, renderer->GetMaterialCount());
    Material* fallback = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(fallback->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
    // No "Standard" shader: the default diffuse material draws with the default shader.
    EXPECT_EQ(Shader::GetDefault(), fallback->GetShader());

    // A shape whose mesh the resources file lacks keeps an empty mesh reference.
    LogCapture log;
    Vezod::GameObject* plane = Track(CreatePrimitive(kPrimitivePlane));
    ASSERT_NE(nullptr, plane);
    EXPECT_TRUE(log.Contains("The resource New-Plane.fbx could not be loaded from the resource file!"));
    EXPECT_EQ(0, static_cast<MeshFilter*>(plane->QueryComponentImplementation(kMeshFilterClassID))->GetSharedMesh().GetInstanceID());
}

TEST_F(RendererMaterialTest, TheUnusedAssetCollectionKeepsWhatAKeptMaterialReferences)
{
    // Everything loaded before the test survives it; the test's own objects
    // are judged by what references them.
    std::map<int, int> savedFlags;
    for (const auto& pair : *GetInstanceIDMap())
    {
        savedFlags[pair.first] = pair.second->GetHideFlags();
        pair.second->Object::SetHideFlags(pair.second->GetHideFlags() | 32);
    }
    Shader* shader = MakePlainShader();
    auto newTexture = [&](const char* name) {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetName(name);
        return Track(texture)->GetInstanceID();
    };
    const int albedo = newTexture("Albedo");
    const int detail = newTexture("Detail");
    const int unused = newTexture("Unused");
    Material* material = Material::CreateMaterial(*shader, 0);
    const int shaderID = shader->GetInstanceID();
    for (const auto& slot : {std::make_pair("_MainTex", albedo), std::make_pair("_DetailTex", detail)})
    {
        Rizuzev::FastPropertyName name;
        name.Init(slot.first);
        material->GetSavedProperties().m_TexEnvs[name].m_Texture = PPtr<Texture>(slot.second);
    }
    // Flagged to survive: what it names must survive with it.
    material->SetHideFlags(32);
    Track(material);

    {
        LogCapture quiet;
        GarbageCollectSharedAssets(false);
        WaitForBatchDeleteToFinish();
    }
    EXPECT_NE(nullptr, Object::IDToPointer(material->GetInstanceID()));
    EXPECT_NE(nullptr, Object::IDToPointer(shaderID));
    EXPECT_NE(nullptr, Object::IDToPointer(albedo));
    EXPECT_NE(nullptr, Object::IDToPointer(detail));
    EXPECT_EQ(nullptr, Object::IDToPointer(unused));
    for (const auto& saved : savedFlags)
        if (Object* object = Object::IDToPointer(saved.first))
            object->Object::SetHideFlags(saved.second);
}

// The built-in shaders the engine asks for by name ("UI/Default" and the GUI
// blit): written into the built-in resources file with the other built-in
// shaders, loaded from it by their resource names, and found by their shader
// names through the script mapper once lookups are enabled.
#include <gtest/gtest.h>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/UI/Support/CanvasTestSupport.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"

namespace
{
using UIDefaultShaderTest = CanvasTest;
}  // namespace

TEST_F(UIDefaultShaderTest, TheBuiltInResourcesCarryItAndTheScriptMapperFindsItByName)
{
    if (!FileSystemIsMounted())
        FileSystem::Start();
    InitializeAsyncReadManager();
    const bool madePersistentManager = GetPersistentManagerPtr() == nullptr;
    if (madePersistentManager)
        InitPathNamePersistentManager();
    TemporaryFolder folder("ui-default");
    BuiltinResourceManager::StaticDestroy();
    BuiltinResourceManager::StaticInitialize();
    SerializedFileWriter writer;
    std::string error;
    ASSERT_TRUE(AddBuiltinShaders(writer, VEZOD_BUILTIN_SHADERS_DIR, error)) << error;
    ASSERT_TRUE(writer.WriteToFile(folder.Path("vezod default resources")));
    GetPersistentManager().SetPathRemap("library/vezod default resources", folder.Path("vezod default resources"));

    ScriptMapper& mapper = *static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mapper.Reset();
    EXPECT_EQ(nullptr, mapper.FindShader("UI/Default")) << "no lookups before the resources are registered";
    BuiltinResourceManager::InitializeAllResources();
    // The UI's default material and the headset's mirror ask for these by name.
    const struct
    {
        const char* name;
        const char* resource;
    } shaders[] = {{"UI/Default", "UI/UI-Default.shader"}, {"Hidden/Internal-GUITextureBlit", "Internal-GUITextureBlit.shader"}};
    for (const auto& c : shaders)
    {
        SCOPED_TRACE(c.name);
        Shader* shader = mapper.FindShader(c.name);
        ASSERT_NE(nullptr, shader);
        EXPECT_STREQ(c.name, shader->GetName());
        EXPECT_TRUE(shader->IsSupported());
        EXPECT_EQ(GetBuiltinResourceManager()->GetResourceInstanceID(kShaderClassID, c.resource), shader->GetInstanceID());
        EXPECT_EQ(shader, mapper.FindShader(c.name)) << "registered by the first lookup";
    }
    EXPECT_EQ(nullptr, mapper.FindShader("UI/Unknown"));

    DestroySingleObject(&mapper);
    GetBuiltinResourceManager()->DestroyAllResources();
    BuiltinResourceManager::StaticDestroy();
    if (madePersistentManager)
        CleanupPersistentManager();
}

/*
 * Builds the surroundings of a shader test in an order where each step needs the one before, and
 * takes them down roughly in reverse. The resources file must be written and its path remapped
 * before the built-in resources are initialized from it. Shaders made for a test are remembered by
 * instance ID, which lets the tear-down find those still alive.
 */
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"

namespace shaderasset
{
    std::string BuiltinShaderText(const char* fileName)
    {
        std::string text, error;
        EXPECT_TRUE(ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/" + fileName, text, error)) << error;
        return text;
    }

    void Files::RegisterClassesOnce()
    {
        static bool s_Registered = false;
        if (s_Registered)
            return;
        s_Registered = true;
        // The GL tests' device fixture may have registered them already.
        if (!Object::IsClassIDProducible(kShaderClassID))
        {
            RegisterAllClasses();
            Object::InitializeAllClasses();
        }
        // Runs whichever fixture registered the classes.
        Object::CallInitializeClass();
    }

    void Files::SetUp(bool builtinShaders, const std::function<void(SerializedFileWriter&)>& addBuiltins)
    {
        RegisterClassesOnce();
        if (!FileSystemIsMounted())
            FileSystem::Start();
        InitializeAsyncReadManager();
        m_Folder.reset(new TemporaryFolder("shader-asset"));
        ASSERT_FALSE(m_Folder->Path().empty());
        m_PreviousDirectory = File::GetCurrentDirectory();
        File::SetCurrentDirectory(m_Folder->Path());
        InitPathNamePersistentManager();
        // Starts from a new manager, so nothing carries over from an earlier test.
        BuiltinResourceManager::StaticDestroy();
        BuiltinResourceManager::StaticInitialize();
        SerializedFileWriter writer;
        if (builtinShaders)
        {
            std::string error;
            ASSERT_TRUE(AddBuiltinShaders(writer, VEZOD_BUILTIN_SHADERS_DIR, error)) << error;
        }
        if (addBuiltins)
            addBuiltins(writer);
        ASSERT_TRUE(writer.WriteToFile(m_Folder->Path("vezod default resources")));
        GetPersistentManager().SetPathRemap("library/vezod default resources", m_Folder->Path("vezod default resources"));
        BuiltinResourceManager::InitializeAllResources();
    }

    void Files::TearDown()
    {
        // A test may have destroyed its shader itself. The ID then finds no object, where a stored
        // pointer would dangle.
        for (int id : m_Made)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        m_Made.clear();
        CleanupShaders();
        GetBuiltinResourceManager()->DestroyAllResources();
        CleanupPersistentManager();
        // The folder is removed only after the process has left it.
        File::SetCurrentDirectory(m_PreviousDirectory);
        m_Folder.reset();
    }

    Shader* Files::MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(nullptr, shader);
        if (!shader)
            return nullptr;
        shader->Reset();
        // Noted before the text is set, so a shader whose text turns out unusable is destroyed at
        // tear-down too.
        m_Made.push_back(shader->GetInstanceID());
        shader->SetScript(text);
        return shader;
    }
}

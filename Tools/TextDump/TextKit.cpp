/*
 * Starts just enough of the engine to work with text outside a full player, and builds fonts, game
 * objects and text meshes for it. A TextScene installs its own time manager and notes the instance
 * id of each object it makes, and its destructor destroys them in reverse. Engine setup runs once
 * per process and is shared by all scenes.
 */
#include "Tools/TextDump/TextKit.h"

#include <fstream>
#include <sstream>

#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextMesh;

void EnsureTextEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    // Installed fonts are found by walking folders through the file system.
    FileSystem::Start();
    // Registration comes first because the initialization that follows works on the registered
    // classes.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::InitializeMessageHandlers();
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    // Binary mode keeps the font's bytes unchanged on platforms that translate line ends. On
    // failure bytes is left as it was; an empty file counts as read.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    bytes = contents.str();
    return true;
}

// The ids of the texture and the font are appended to objects, and whoever holds that list must
// destroy them. The texture goes in first, so a reverse walk destroys the font before the texture
// it refers to.
Font* MakeDynamicFontObject(const std::string& bytes, int size, int renderingMode, std::vector<int>& objects)
{
    Font* font = static_cast<Font*>(Object::Produce(kFontClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    objects.push_back(texture->GetInstanceID());
    objects.push_back(font->GetInstanceID());
    font->Reset();
    font->SetName("TestFont");
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(size);
    font->SetFontRenderingMode(renderingMode);
    // A stored dynamic font always names itself; a name no installed font has
    // keeps the lookups on the font's own data.
    font->SetFontNames({"TestFont"});
    font->SetTexture(PPtr<Texture>(texture));
    font->SetFontData(bytes.data(), bytes.size());
    // Awakened last, once the names, size, mode, texture and data are all set, as a loaded font
    // would be.
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return font;
}

TextScene::TextScene()
{
    EnsureTextEngine();
    m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->Reset();
    m_Time->ResetTime(true);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
}

TextScene::~TextScene()
{
    // Flushed while the fonts and meshes still exist, before the loop destroys them.
    TextRenderingPrivate::TextMeshGenerator::Flush();
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        // Looking up the id instead of keeping a pointer skips objects that were already destroyed
        // elsewhere.
        if (Object* object = Object::IDToPointer(*it))
        {
            // A game object is destroyed together with its components, which is why MakeTextMesh
            // records no ids for them.
            if (object->Is<Vezod::GameObject>())
                DestroyObjectHighLevel(object, true);
            else
                DestroySingleObject(object);
        }
    }
    // The context lets go of the manager before it is deleted. m_Time is not in m_Objects, so it
    // needs its own destruction.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(m_Time);
}

// Null means the file could not be read; whether its bytes form a usable font is not checked here.
Font* TextScene::MakeDynamicFont(const std::string& path, int size, int renderingMode)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return nullptr;
    return MakeDynamicFontFromBytes(bytes, size, renderingMode);
}

Font* TextScene::MakeDynamicFontFromBytes(const std::string& bytes, int size, int renderingMode)
{
    return MakeDynamicFontObject(bytes, size, renderingMode, m_Objects);
}

// Unlike the dynamic fonts, this one gets no font data, names or texture, just its reset state.
Font* TextScene::MakeTextureFont()
{
    Font* font = static_cast<Font*>(Object::Produce(kFontClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(font->GetInstanceID());
    font->Reset();
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return font;
}

Vezod::GameObject& TextScene::MakeGameObject(const char* name)
{
    Vezod::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    m_Objects.push_back(object->GetInstanceID());
    return *object;
}

TextMesh& TextScene::MakeTextMesh(const char* name, bool withRenderer)
{
    Vezod::GameObject& object = MakeGameObject(name);
    if (withRenderer)
        AddComponent(object, "MeshRenderer", nullptr);
    return *static_cast<TextMesh*>(AddComponent(object, "TextMesh", nullptr));
}

// Frames advance only through this call, so a caller decides when the count that Frame returns
// moves on.
void TextScene::NextFrame()
{
    m_Time->Update();
}

int TextScene::Frame() const
{
    return m_Time->GetFrameCount();
}

/*
 * Keeps a list of built-in objects sorted by name and class, and turns a request for one into an
 * instance ID and then into a loaded object. StaticInitialize must create the manager before
 * InitializeAllResources can fill the list from the fixed table. Registration only obtains
 * instance IDs; GetResource searches the list by halving and reads an object when it is not yet in
 * memory. DestroyAllResources destroys the objects that did get loaded and empties the list, while
 * StaticDestroy only deletes the manager.
 */
#include "Runtime/Serialization/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PersistentManager.h"

// Created by StaticInitialize and deleted by StaticDestroy; the registration and lookup methods
// work on the instance and never create one on demand.
static BuiltinResourceManager* gBuiltinResourceManager = nullptr;
static bool s_AreResourcesInitialized = false;

namespace
{
// The name alone does not identify a row: "Arial.ttf" stands for a material (10100), a font
// (10102) and a texture (10103), so lookups need the class as well.
struct BuiltinRow
{
    const char* name;
    ClassIDType classID;
    int64_t fileID;
};

// The objects of "vezod default resources": the local identifiers are part of
// the shipped file and must not change.
const BuiltinRow kBuiltinResources[] = {
    {"Internal-ErrorShader.shader", kShaderClassID, 17},
    {"Camera-DepthNormalTexture.shader", kShaderClassID, 62},
    {"Internal-PrePassCollectShadows.shader", kShaderClassID, 64},
    {"Internal-CombineDepthNormals.shader", kShaderClassID, 65},
    {"Internal-BlitCopy.shader", kShaderClassID, 66},
    {"Internal-Clear.shader", kShaderClassID, 68},
    {"Internal-Colored.shader", kShaderClassID, 69},
    {"CubeBlend.shader", kShaderClassID, 10770},
    {"CubeCopy.shader", kShaderClassID, 10771},
    {"CubeBlur.shader", kShaderClassID, 10772},
    {"Internal-Flare.shader", kShaderClassID, 102},
    {"Internal-Halo.shader", kShaderClassID, 105},
    {"Internal-GUITextureClip.shader", kShaderClassID, 9000},
    {"Internal-GUITextureClipText.shader", kShaderClassID, 9001},
    {"Internal-GUITexture.shader", kShaderClassID, 9002},
    {"Internal-GUITextureBlit.shader", kShaderClassID, 9003},
    {"Font.shader", kShaderClassID, 10101},
    {"Sprites-Default.shader", kShaderClassID, 10753},
    // The canvas elements' shader, "UI/Default".
    {"UI/UI-Default.shader", kShaderClassID, 10760},
    {"Soft.psd", kTexture2DClassID, 10001},
    {"Arial.ttf", kMaterialClassID, 10100},
    {"Arial.ttf", kFontClassID, 10102},
    {"Arial.ttf", kTexture2DClassID, 10103},
    // The material of on-screen text elements without one of their own.
    {"Font.mat", kMaterialClassID, 10104},
    {"Sphere.fbx", kMeshClassID, 10200},
    {"Cube.fbx", kMeshClassID, 10202},
    {"Cylinder.fbx", kMeshClassID, 10203},
    {"Plane.fbx", kMeshClassID, 10204},
    {"Capsule.fbx", kMeshClassID, 10205},
    {"New-Cylinder.fbx", kMeshClassID, 10206},
    {"New-Sphere.fbx", kMeshClassID, 10207},
    {"New-Capsule.fbx", kMeshClassID, 10208},
    {"New-Plane.fbx", kMeshClassID, 10209},
    {"Quad.fbx", kMeshClassID, 10210},
    {"icosphere.fbx", kMeshClassID, 10211},
    {"icosahedron.fbx", kMeshClassID, 10212},
    {"pyramid.fbx", kMeshClassID, 10213},
    {"EscToExit_back.png", kTexture2DClassID, 10401},
    {"EscToExit_text.png", kTexture2DClassID, 10402},
    {"WarningSign.psd", kTexture2DClassID, 10411},
    {"Sprites-Default.mat", kMaterialClassID, 10754},
    {"GameSkin/GameSkin.guiskin", kMonoBehaviourClassID, 11000},
    {"DeveloperConsole", kMonoScriptClassID, 11998},
    {"UserAuthorizationDialog", kMonoScriptClassID, 11999},
    {"GUISkin", kMonoScriptClassID, 12001},
    // The textures of the built-in GUI skin, 11001 to 11026 in this order.
    {"GameSkin/box.png", kTexture2DClassID, 11001},
    {"GameSkin/button active.png", kTexture2DClassID, 11002},
    {"GameSkin/button hover.png", kTexture2DClassID, 11003},
    {"GameSkin/button on hover.png", kTexture2DClassID, 11004},
    {"GameSkin/button on.png", kTexture2DClassID, 11005},
    {"GameSkin/button.png", kTexture2DClassID, 11006},
    {"GameSkin/horizontal scrollbar thumb.png", kTexture2DClassID, 11007},
    {"GameSkin/horizontal scrollbar.png", kTexture2DClassID, 11008},
    {"GameSkin/horizontalslider.png", kTexture2DClassID, 11009},
    {"GameSkin/slider thumb active.png", kTexture2DClassID, 11010},
    {"GameSkin/slider thumb.png", kTexture2DClassID, 11011},
    // Spelled so in the shipped file.
    {"GameSkin/slidert humb hover.png", kTexture2DClassID, 11012},
    {"GameSkin/toggle active.png", kTexture2DClassID, 11013},
    {"GameSkin/toggle hover.png", kTexture2DClassID, 11014},
    {"GameSkin/toggle on hover.png", kTexture2DClassID, 11015},
    {"GameSkin/toggle on.png", kTexture2DClassID, 11016},
    {"GameSkin/toggle on active.png", kTexture2DClassID, 11017},
    {"GameSkin/toggle.png", kTexture2DClassID, 11018},
    {"GameSkin/vertical scrollbar thumb.png", kTexture2DClassID, 11019},
    {"GameSkin/vertical scrollbar.png", kTexture2DClassID, 11020},
    {"GameSkin/verticalslider.png", kTexture2DClassID, 11021},
    {"GameSkin/window on.png", kTexture2DClassID, 11022},
    {"GameSkin/window.png", kTexture2DClassID, 11023},
    {"GameSkin/textfield.png", kTexture2DClassID, 11024},
    {"GameSkin/textfield on.png", kTexture2DClassID, 11025},
    {"GameSkin/textfield hover.png", kTexture2DClassID, 11026},
};

// Asked for before the table is registered (during start-up); they go on to the
// lookup and report a missing resource rather than answering null silently.
const char* const kEarlyLookupNames[] = {
    "Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd",
    "UI/UI-Default.shader", "UI/UI-DefaultFont.shader", "Normal-Diffuse.shader",
};
}

// The file ID and the instance ID stay out of the order, which lets a search key leave both at
// zero. Rows that share a name, such as the three for "Arial.ttf", end up side by side, ordered by
// class ID.
bool BuiltinResourceManager::Resource::operator<(const Resource& other) const
{
    // Byte order puts capitals before small letters, so "Sphere.fbx" sorts ahead of
    // "icosphere.fbx".
    int byName = std::strcmp(name, other.name);
    if (byName != 0)
        return byName < 0;
    return classID < other.classID;
}

// Lookups start disabled and are enabled by InitializeResources; until then GetResource answers
// null for names outside kEarlyLookupNames.
BuiltinResourceManager::BuiltinResourceManager() : m_LookupsEnabled(false) {}

// ---------------------------------------------------------------------------------
// Process-wide life

static void BuiltinResourceManagerInitialize(void*)
{
    BuiltinResourceManager::StaticInitialize();
}

static void BuiltinResourceManagerDestroy(void*)
{
    BuiltinResourceManager::StaticDestroy();
}

// The two wrappers above exist because the callbacks take a void* argument, which both ignore.
static RegisterRuntimeInitializeAndCleanup s_BuiltinResourceManagerCallbacks(BuiltinResourceManagerInitialize, BuiltinResourceManagerDestroy, 0, nullptr);

// A repeated call keeps the existing manager with its rows, yet still resets the initialized flag.
void BuiltinResourceManager::StaticInitialize()
{
    if (gBuiltinResourceManager == nullptr)
        gBuiltinResourceManager = VEZOD_NEW(BuiltinResourceManager, kMemResource)();
    s_AreResourcesInitialized = false;
}

// Loaded built-in objects are not destroyed with the manager, which holds only their IDs.
// DestroyAllResources has to run earlier for that, while the rows still exist.
void BuiltinResourceManager::StaticDestroy()
{
    s_AreResourcesInitialized = false;
    VEZOD_DELETE(gBuiltinResourceManager, kMemResource);
    // Clearing the pointer lets a later StaticInitialize create a fresh manager.
    gBuiltinResourceManager = nullptr;
}

BuiltinResourceManager* GetBuiltinResourceManager()
{
    return gBuiltinResourceManager;
}

// The flag is set even when there is no manager, so it tells that this call has run, not that rows
// are registered.
void BuiltinResourceManager::InitializeAllResources()
{
    if (gBuiltinResourceManager != nullptr)
        gBuiltinResourceManager->InitializeResources();
    s_AreResourcesInitialized = true;
}

bool BuiltinResourceManager::AreResourcesInitialized()
{
    return s_AreResourcesInitialized;
}

// ---------------------------------------------------------------------------------
// Registration and lookup

void BuiltinResourceManager::InitializeResources()
{
    // The path has to be set before the loop, because RegisterResourceInternal derives each
    // instance ID from it and the file ID.
    m_ResourcePath = kResourcePath;
    m_LookupsEnabled = true;
    // Rows registered earlier are kept, so the reserve counts them too. A second call without
    // DestroyAllResources in between would enter each table row again.
    m_Resources.reserve(m_Resources.size() + sizeof(kBuiltinResources) / sizeof(kBuiltinResources[0]));
    for (const BuiltinRow& row : kBuiltinResources)
        RegisterResourceInternal(row.fileID, row.name, row.classID, nullptr);
    std::sort(m_Resources.begin(), m_Resources.end());
}

int BuiltinResourceManager::RegisterResourceInternal(int64_t fileID, const char* name, ClassIDType classID, const char*)
{
    // Hands out the ID without loading anything.
    int instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_ResourcePath, fileID);
    // Only the name's pointer is stored, so the text must outlive the row; the table's literals
    // do.
    Resource resource = {name, classID, fileID, instanceID};
    // Kept in order as rows arrive: lookups search by halving, and a row
    // registered after the table would otherwise never be found.
    m_Resources.insert(std::upper_bound(m_Resources.begin(), m_Resources.end(), resource), resource);
    return instanceID;
}

void BuiltinResourceManager::RegisterResource(int64_t fileID, const char* name, ClassIDType classID)
{
    RegisterResourceInternal(fileID, name, classID, nullptr);
}

// The shader is found by name, not by shaderName: the latter goes into a parameter that
// RegisterResourceInternal ignores.
void BuiltinResourceManager::RegisterShader(int64_t fileID, const char* name, const char* shaderName)
{
    RegisterResourceInternal(fileID, name, kShaderClassID, shaderName);
}

// Answers 0 when no row matches, which GetResource treats as not found. The class must equal the
// registered one exactly; a base class of it does not match here.
int BuiltinResourceManager::GetResourceInstanceID(ClassIDType classID, const char* name) const
{
    Resource key = {name, classID, 0, 0};
    std::vector<Resource>::const_iterator found = std::lower_bound(m_Resources.begin(), m_Resources.end(), key);
    // The search gives the first row not below the key, which may be a different one. Asking for
    // "Cube.psd" lands on "CubeBlend.shader", and the name check turns that into 0.
    if (found == m_Resources.end() || found->classID != classID || std::strcmp(found->name, name) != 0)
        return 0;
    return found->cachedInstanceID;
}

static bool IsEarlyLookupName(const char* name)
{
    for (const char* early : kEarlyLookupNames)
    {
        if (std::strcmp(early, name) == 0)
            return true;
    }
    return false;
}

// Loads the object on first request and finds it in memory on later ones, as long as it has not
// been destroyed.
Object* BuiltinResourceManager::GetResource(ClassIDType classID, const char* name)
{
    // Before registration, unlisted names get null without a message. Listed ones continue, and if
    // their row is not there yet they end in the error below.
    if (!m_LookupsEnabled && !IsEarlyLookupName(name))
        return nullptr;
    int instanceID = GetResourceInstanceID(classID, name);
    if (instanceID != 0)
    {
        // An object already in memory is used as it is; only a missing one is read through the
        // persistent manager.
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(instanceID);
        // Checks the class of the object itself, since the row only says what the table expects.
        // An object of another class is reported like a missing one.
        if (object != nullptr && object->IsDerivedFrom(classID))
            return object;
    }
    // Reached by an unregistered name, a failed read and a class mismatch alike, so the message
    // does not tell these apart.
    std::string message = std::string("The resource ") + name + " could not be loaded from the resource file!";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError);
    return nullptr;
}

// Loads whatever is not in memory yet. The result has one entry per row in sorted order, and a
// failed lookup leaves a null in its place, so callers must check each entry.
std::vector<Object*> BuiltinResourceManager::GetAllResources()
{
    std::vector<Object*> objects;
    objects.reserve(m_Resources.size());
    for (size_t i = 0; i < m_Resources.size(); ++i)
        objects.push_back(GetResource(m_Resources[i].classID, m_Resources[i].name));
    return objects;
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (size_t i = 0; i < m_Resources.size(); ++i)
    {
        // Nothing is loaded just to be destroyed: rows whose object is not in memory are passed
        // over.
        if (Object* object = Object::IDToPointer(m_Resources[i].cachedInstanceID))
            DestroySingleObject(object);
    }
    // The path and the enabled lookups stay as they are. Until InitializeResources runs again, a
    // request for a table resource therefore logs the error instead of quietly answering null.
    m_Resources.clear();
}

// vezod-lightcull: one camera's light culling and each object's light choice,
// printed.
//
//   vezod-lightcull make DIR
//       writes fixture scenes into DIR with the data-folder builder, and the
//       built-in resources with the default spot cookie:
//         "level0"  lights of the current stored form: a shadowed sun, a dim
//                   sun that is not important, a black sun, coloured point
//                   lamps in and around the view, an important spot, a mixed
//                   and a baked lightmapped lamp, a lamp and a spot just
//                   beside the view, a lamp of layer 9 only, an
//                   area light and a lamp far away; exp2 fog and a trilight
//                   ambient
//         "old5"    the same kind of lights stored as version 5 (intensities
//                   doubled on reading)
//         "old1"    a spot stored as version 1 with a layer mask of the first
//                   mask version holding bit 5 (cookie size from the spot
//                   angle, the layers above bit 5 set on reading)
//   vezod-lightcull DIR SCENE --camera PX,PY,PZ,DX,DY,DZ,FOV,NEAR,FAR,W,H
//                   [--shadow-distance D] [--pixel-lights N] [--objects FILE]
//       loads SCENE from DIR through the player's scene loading, culls the
//       lights for the camera (position, view direction, vertical field of
//       view in degrees, clip distances, pixel size) on the job queue and
//       prints the active lights (order, counts, rectangles, fades, flags).
//       FILE lists objects, one a line: NAME CX,CY,CZ EX,EY,EZ [layer=N]
//       [lightmapped] [vertex-lit] [no-add] (a box's centre and extents);
//       for each the tool gathers the lights that reach it (a point light's
//       sphere, a spot light's bounds and cone meeting the box), sorted by
//       their per-object sort value, and prints its forward block (main, additive
//       and vertex lights, blends, the 27 harmonics) and vertex-lit record,
//       then the built-in values and keywords the base, additive and vertex
//       pass set-ups write. Last come the values of the fog and ambient set-up.
// Exits 0 on success, 1 when the scene does not load, 2 for bad arguments.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCullSetup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Sphere.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tools/DataFolderBuilder/LightWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tools/DataFolderBuilder/TextureWriter.h"

namespace
{
// Make writes the built-in resources under this name and Run remaps the engine's library path to
// it, so both modes must share it.
const char* kBuiltinResourcesFile = "vezod default resources";
const int64_t kSoftCookieLocal = 10001;

// Messages wait here from CaptureLog until the next PrintLog, which prints them under a step's
// name and empties the list. Calling PrintLog after each step is what ties a message to the step
// that raised it.
std::vector<std::string> s_Log;

// The lighting code's messages are printed where they were logged.
bool CaptureLog(LogType, const char* format, va_list args)
{
    // Longer messages are cut to 1023 characters; vsnprintf ends the text with a zero either way.
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    std::string line(text);
    // PrintLog adds its own line end, so the message's own ones would leave blank lines in the
    // output.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    s_Log.push_back(line);
    return true;
}

// Prints nothing itself; messages reach the output through CaptureLog and PrintLog instead.
bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}

void PrintLog(const char* step)
{
    for (const std::string& line : s_Log)
        printf("  logged during %s: %s\n", step, line.c_str());
    s_Log.clear();
}

// Shared by both modes, and needed before any object is produced. Memory comes before anything
// that allocates, and classes are registered before they are initialised. The log handlers go in
// last, so messages from the start-up itself are not collected.
void StartEngine()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();
    InitializeAsyncReadManager();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    InitPathNamePersistentManager();
    SetLogEntryHandler(QuietConsole);
    AddCleanLogEntryHandler(CaptureLog);
}

template<class T>
T* Produce(int instanceID)
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
}

// Gives the shortest rotation that turns +Z, the way an unrotated light faces, onto forward, which
// must not be zero. For (0, -1, 0) the axis is Z x f = (1, 0, 0) and the angle is acos(0) = 90
// degrees.
Quaternionf LookAlong(const Vector3f& forward)
{
    const Vector3f f = Normalize(forward);
    const Vector3f z(0.0f, 0.0f, 1.0f);
    const Vector3f axis = Cross(z, f);
    const float length = Magnitude(axis);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN; the clamp prevents that.
    const float angle = std::acos(std::max(-1.0f, std::min(1.0f, Dot(z, f))));
    // Along or against Z the cross product vanishes and gives no axis, so Y is used: the angle is
    // then 0 for +Z, and half a turn for -Z.
    return AxisAngleToQuaternion(length > 1e-6f ? axis / length : Vector3f(0.0f, 1.0f, 0.0f), angle);
}

// ---------------------------------------------------------------------------
// make

struct FixtureLight
{
    const char* name;
    Vector3f position;
    Vector3f forward;
    // Text for ParseLightSpec: the light's type, then key=value settings separated by colons.
    const char* spec;
    // Set on the finished light separately, beside the lightmapping mode that the spec text
    // carries.
    bool actuallyLightmapped;
};

// Written to the scene in this order, which also fixes the local IDs. The local lights are laid
// out for a view along negative z. Layer9's mask 0x200 is 1 << 9, so an object needs layer=9 in
// the objects file to be lit by it.
const FixtureLight kLevel0Lights[] = {
    {"Sun", Vector3f(0, 20, 0), Vector3f(0.3f, -1.0f, -0.4f), "directional:color=1,0.95,0.85:intensity=1.1:shadows=2", false},
    {"Skylight", Vector3f(0, 20, 0), Vector3f(0.0f, -1.0f, 0.0f), "directional:color=0.5,0.6,1:intensity=2:render-mode=2", false},
    {"Dusk", Vector3f(0, 20, 0), Vector3f(-1.0f, -0.2f, 0.0f), "directional:color=0,0,0", false},
    {"LampRed", Vector3f(-3, 0, -8), Vector3f(0, 0, 1), "point:color=1,0.2,0.1:range=4:intensity=1.5", false},
    {"LampGreen", Vector3f(2, 1, -12), Vector3f(0, 0, 1), "point:color=0.2,1,0.3:range=5", false},
    {"LampBlue", Vector3f(1, -1, -9), Vector3f(0, 0, 1), "point:color=0.2,0.4,1:range=4:intensity=1.2", false},
    {"LampSide", Vector3f(-13, 1, -10), Vector3f(0, 0, 1), "point:color=1,1,0.5:range=3", false},
    {"SpotSide", Vector3f(13, 1, -10), Vector3f(0, -1, 0), "spot:color=1,0.5,1:range=3:spot-angle=30", false},
    {"Beam", Vector3f(0, 4, -10), Vector3f(0, -1, 0), "spot:color=1,1,1:range=8:spot-angle=50:render-mode=1:shadows=1", false},
    {"Mixed", Vector3f(3, 0, -7), Vector3f(0, 0, 1), "point:range=3:lightmapping=1", true},
    {"Baked", Vector3f(0, 0, -9), Vector3f(0, 0, 1), "point:range=3:lightmapping=2", true},
    {"Layer9", Vector3f(-1, 0, -9), Vector3f(0, 0, 1), "point:range=3:culling-mask=0x200", false},
    {"Panel", Vector3f(0, 3, -9), Vector3f(0, -1, 0), "area:range=5", false},
    {"Far", Vector3f(0, 0, -300), Vector3f(0, 0, 1), "point:range=5", false},
};

// A light as an older version stored it, under the names of then.
struct OldMask
{
    uint32_t m_Bits = 0;
    // The type name and the version 1 set below are stored in the type tree, where a reader can
    // tell this mask from a later form.
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// Values of one light together with the version whose layout they are stored in.
// SceneWriter::Finish runs Transfer twice, once for the bytes and once for the type tree, so a
// field added or moved here changes both alike.
struct OldLight
{
    // Selects the layout in Transfer: version 1 uses OldMask for the culling mask, and the cookie
    // size is stored from version 3 on.
    int version = 5;
    // Filled in by AddOldLight; the fixtures leave it empty.
    ImmediatePtr<Vezod::GameObject> owner;
    uint8_t enabled = 1;
    int32_t type = kLightPoint;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float intensity = 0.5f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    float cookieSize = 10.0f;
    uint32_t mask = ~0u;
    int32_t renderMode = 0;
    float bounce = 1.0f;

    static const char* GetTypeString() { return "Light"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(owner, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // Pads after the one-byte flag, so that the 32-bit type starts on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        // Versions 1 and 2 have no such field, so a reader must work out the cookie size itself.
        if (version > 2)
            transfer.Transfer(cookieSize, "m_CookieSize");
        if (version == 1)
        {
            OldMask old;
            old.m_Bits = mask;
            transfer.Transfer(old, "m_CullingMask");
        }
        else
        {
            BitField current;
            current.m_Bits = mask;
            transfer.Transfer(current, "m_CullingMask");
        }
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(bounce, "m_IndirectIntensity");
    }
};

struct OldFixtureLight
{
    const char* name;
    Vector3f position;
    Vector3f forward;
    OldLight light;
};

// Builds one scene file: Begin first, then the adding methods, then Finish once. Each object is
// produced under the instance ID that the persistent manager gives to its path and local ID, which
// lets pointers between the objects be written as references inside the file. Local IDs are handed
// out from next, upwards from 1.
struct SceneWriter
{
    explicit SceneWriter(const std::string& path) : path(path) {}

    // Returns false when the placeholder can't be written or opened. ID depends on the path being
    // known to the persistent manager, so nothing may be added before this succeeds.
    bool Begin()
    {
        PersistentManager& manager = GetPersistentManager();
        // References inside the file are written relative to it: an empty
        // file stands in while its objects are written.
        SerializedFileWriter placeholder;
        if (!placeholder.WriteToFile(path) || manager.GetSerializedFileInternal(path) == nullptr)
            return false;
        // Finish needs this index to make the file's name space the active one while it writes.
        fileIndex = manager.InsertPathNameInternal(path, false);
        return true;
    }

    // Callers pass next to get the ID for the object they are about to make. They must add that
    // object before anything else takes the number.
    int ID(int64_t local) const { return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, local); }

    // Takes two local IDs in a row, the game object's and then its transform's. In an empty scene
    // these are 1 and 2, and a light added next gets 3.
    Vezod::GameObject* AddGameObject(const char* name, const Vector3f& position, const Vector3f& forward)
    {
        Vezod::GameObject* gameObject = Produce<Vezod::GameObject>(ID(next));
        Transform* transform = Produce<Transform>(ID(next + 1));
        gameObject->SetName(name);
        gameObject->SetSelfActiveInternal(true);
        Vezod::GameObject::AddComponentInternal(*gameObject, *transform);
        transform->SetLocalPositionOnCompareWithoutNotification(position);
        transform->SetLocalRotationOnCompareWithoutNotification(LookAlong(forward));
        objects.push_back({gameObject, next});
        objects.push_back({transform, next + 1});
        next += 2;
        return gameObject;
    }

    // The component must already have been produced with ID(next), because that same number is
    // recorded for it here. From then on Finish destroys it.
    void AddComponent(Vezod::GameObject& gameObject, Object& component)
    {
        Vezod::GameObject::AddComponentInternal(gameObject, static_cast<Vezod::Component&>(component));
        objects.push_back({&component, next++});
    }

    // Stores an older light layout as the file's light type.
    bool AddOldLight(Vezod::GameObject& gameObject, OldLight light)
    {
        // No Light object is made for an older light. Its owner is kept as an instance ID, which
        // becomes a file reference when Finish writes the bytes.
        light.owner.SetInstanceID(gameObject.GetInstanceID());
        oldLights.push_back({light, next++});
        return true;
    }

    // Serialises everything, frees the objects and then writes the real file over the placeholder.
    // The objects are gone afterwards, so the game objects returned by AddGameObject must not be
    // used any more.
    bool Finish()
    {
        PersistentManager& manager = GetPersistentManager();
        SerializedFileWriter writer;
        // While this name space is active, references to objects of this file are written relative
        // to it. It stays active for the older lights too, because their owner is such a
        // reference.
        manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
        for (const auto& object : objects)
            writer.AddObject(*object.first, object.second, kTransferFileReferences);
        for (auto& old : oldLights)
        {
            // First pass: the stored values. CompleteWriting pushes out what the writer still
            // caches, so it has to come before the size of bytes is used.
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            MemoryCacheWriter cacher(bytes);
            StreamedBinaryWrite<false> write;
            write.Init(kTransferFileReferences, BuildTargetSelection()).InitWrite(cacher);
            old.first.Transfer(write);
            write.GetCachedWriter().CompleteWriting();
            // Second pass through the same Transfer, now to describe the fields instead of their
            // values. Without this tree a reader would take the bytes for the current light
            // layout.
            TypeTree tree;
            ProxyTransfer proxy(tree, kTransferFileReferences, &old.first, sizeof(OldLight));
            proxy.BeginTransfer("Base", "Light", nullptr, kNoTransferFlags);
            old.first.Transfer(proxy);
            proxy.EndTransfer();
            // Every light in one fixture scene has the same version, so each turn registers the
            // same tree. Mixing versions in a scene would give the light class two layouts.
            writer.AddType(kLightClassID, &tree);
            writer.AddObjectBytes(old.second, kLightClassID, kLightClassID, bytes.data(), bytes.size());
        }
        manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
        // The writer already holds the serialised data, so the live objects are no longer needed.
        for (const auto& object : objects)
            DestroySingleObject(object.first);
        // The placeholder's stream is let go before its path is written again.
        manager.UnloadStream(path);
        return writer.WriteToFile(path);
    }

    std::string path;
    int fileIndex = 0;
    int64_t next = 1;
    std::vector<std::pair<Object*, int64_t>> objects;
    std::vector<std::pair<OldLight, int64_t>> oldLights;
};

// Makes the file that Run later puts in place of the engine's own built-in resources. The texture
// is destroyed before WriteToFile, which works because AddObject has already serialised it.
bool WriteBuiltinResources(const std::string& folder)
{
    TextureSpec soft;
    soft.className = "Texture2D";
    soft.name = "Soft";
    soft.source = "spot";
    soft.size = 32;
    std::string error;
    Object* texture = MakeTexture(soft, error);
    if (texture == nullptr)
    {
        fprintf(stderr, "vezod-lightcull: %s\n", error.c_str());
        return false;
    }
    SerializedFileWriter resources;
    resources.AddObject(*texture, kSoftCookieLocal);
    DestroySingleObject(texture);
    return resources.WriteToFile(folder + "/" + kBuiltinResourcesFile);
}

// Each fixture takes three local IDs: game object, transform and light. The 14 fixtures use 1 to
// 42, and the render settings get 43. A spec that doesn't parse stops the scene before Finish, so
// only the placeholder is left on disk.
bool WriteLevel0(const std::string& folder)
{
    SceneWriter scene(folder + "/level0");
    if (!scene.Begin())
        return false;
    for (const FixtureLight& fixture : kLevel0Lights)
    {
        LightSpec spec;
        std::string error;
        if (!ParseLightSpec(fixture.spec, spec, error))
        {
            fprintf(stderr, "vezod-lightcull: %s: %s\n", fixture.spec, error.c_str());
            return false;
        }
        Vezod::GameObject* gameObject = scene.AddGameObject(fixture.name, fixture.position, fixture.forward);
        Light* light = MakeLight(spec, scene.ID(scene.next));
        light->SetActuallyLightmapped(fixture.actuallyLightmapped);
        scene.AddComponent(*gameObject, *light);
    }
    RenderSettingsSpec environment;
    std::string error;
    if (!ParseFogSpec("exp2 0.55,0.6,0.7 0.02", environment, error) ||
        !ParseAmbientSpec("trilight 1 0.45,0.5,0.6 0.3,0.3,0.3 0.1,0.08,0.06", environment, error))
        return false;
    RenderSettings* settings = MakeRenderSettings(environment, scene.ID(scene.next));
    // Render settings belong to no game object, so they go straight into the object list rather
    // than through AddComponent. Finish writes and destroys them like the rest.
    scene.objects.push_back({settings, scene.next++});
    return scene.Finish();
}

bool WriteOldScene(const std::string& folder, const char* file, const std::vector<OldFixtureLight>& lights)
{
    SceneWriter scene(folder + "/" + file);
    if (!scene.Begin())
        return false;
    for (const OldFixtureLight& fixture : lights)
    {
        Vezod::GameObject* gameObject = scene.AddGameObject(fixture.name, fixture.position, fixture.forward);
        scene.AddOldLight(*gameObject, fixture.light);
    }
    return scene.Finish();
}

// Fields without a parameter keep OldLight's defaults. The fixed cookie size reaches the file only
// for versions above 2.
OldLight Old(int version, LightType type, const ColorRGBAf& color, float intensity, float range, float spotAngle, uint32_t mask)
{
    OldLight light;
    light.version = version;
    light.type = type;
    light.color = color;
    light.intensity = intensity;
    light.range = range;
    light.spotAngle = spotAngle;
    light.cookieSize = 4.0f;
    light.mask = mask;
    return light;
}

// Stops at the first file that can't be written and returns 1; files written before it stay in the
// folder.
int Make(const std::string& folder)
{
    if (!WriteBuiltinResources(folder) || !WriteLevel0(folder))
        return 1;
    // Intensities here are half of what the loaded light should show: OldSun's 0.5 reads back as
    // 1, OldLamp's 0.75 as 1.5 and OldSpot's 1 as 2.
    const std::vector<OldFixtureLight> old5 = {
        {"OldSun", Vector3f(0, 20, 0), Vector3f(0.3f, -1.0f, -0.4f), Old(5, kLightDirectional, ColorRGBAf(1, 0.9f, 0.8f, 1), 0.5f, 10, 30, ~0u)},
        {"OldLamp", Vector3f(-1, 0, -8), Vector3f(0, 0, 1), Old(5, kLightPoint, ColorRGBAf(1, 0.5f, 0.25f, 1), 0.75f, 4, 30, ~0u)},
        {"OldSpot", Vector3f(1, 3, -9), Vector3f(0, -1, 0), Old(5, kLightSpot, ColorRGBAf(0.5f, 0.5f, 1, 1), 1.0f, 6, 40, ~0u)},
    };
    // Mask 0x21 holds bits 0 and 5. With the layers above bit 5 set on reading it becomes
    // 0xFFFFFFE1, so layers 1 to 4 stay off.
    const std::vector<OldFixtureLight> old1 = {
        {"FirstSpot", Vector3f(0, 3, -9), Vector3f(0, -1, 0), Old(1, kLightSpot, ColorRGBAf(1, 1, 1, 1), 0.5f, 6, 40, 0x21u)},
    };
    if (!WriteOldScene(folder, "old5", old5) || !WriteOldScene(folder, "old1", old1))
        return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// culling

struct ObjectSpec
{
    std::string name;
    Vector3f center;
    // Half sizes: the box runs from center - extent to center + extent.
    Vector3f extent;
    // ReadObjects keeps this within 0 to 31, which the layer bit shift in GatherObjectLights
    // needs.
    int layer = 0;
    // kForwardLights bits, passed on unchanged to the forward light search.
    int flags = 0;
};

// Fails on too few or too many numbers and on an item that strtof doesn't use up completely: for a
// count of 3, "1,2", "1,2,3,4", "1,x,3" and "1,,3" are all refused. After a failure values may be
// partly filled.
bool ParseVector(const std::string& text, float* values, int count)
{
    std::stringstream stream(text);
    std::string item;
    int n = 0;
    while (std::getline(stream, item, ','))
    {
        if (n == count)
            return false;
        char* end = nullptr;
        values[n++] = std::strtof(item.c_str(), &end);
        if (end == item.c_str() || *end != '\0')
            return false;
    }
    return n == count;
}

bool ReadObjects(const char* path, std::vector<ObjectSpec>& objects)
{
    std::ifstream input(path);
    if (!input)
    {
        fprintf(stderr, "vezod-lightcull: cannot read %s\n", path);
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(input, line))
    {
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // the file.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::stringstream words(line);
        ObjectSpec object;
        std::string center, extent, flag;
        // A line that is empty once its comment is cut off has no name and is skipped without a
        // message.
        if (!(words >> object.name))
            continue;
        float c[3], e[3];
        // Words are split at white space, so a vector must be written without spaces after its
        // commas.
        if (!(words >> center >> extent) || !ParseVector(center, c, 3) || !ParseVector(extent, e, 3))
        {
            fprintf(stderr, "vezod-lightcull: %s:%d: needs NAME CX,CY,CZ EX,EY,EZ\n", path, number);
            return false;
        }
        object.center = Vector3f(c[0], c[1], c[2]);
        object.extent = Vector3f(e[0], e[1], e[2]);
        while (words >> flag)
        {
            // The 6 is the length of "layer=". Masking with 31 wraps larger numbers, so layer=40
            // becomes layer 8.
            if (flag.compare(0, 6, "layer=") == 0)
                object.layer = std::atoi(flag.c_str() + 6) & 31;
            else if (flag == "lightmapped")
                object.flags |= kForwardLightsLightmapped;
            else if (flag == "vertex-lit")
                object.flags |= kForwardLightsVertexLit;
            else if (flag == "no-add")
                object.flags |= kForwardLightsNoAddLights;
            else
            {
                fprintf(stderr, "vezod-lightcull: %s:%d: unknown flag %s\n", path, number, flag.c_str());
                return false;
            }
        }
        objects.push_back(object);
    }
    return true;
}

const char* TypeName(int type)
{
    switch (type)
    {
    case kLightSpot: return "spot";
    case kLightDirectional: return "directional";
    case kLightPoint: return "point";
    default: return "area";
    }
}

// Whether a box meets a spot light's cone: the box against the six planes of
// the light's own projection (from just in front of the light to its range).
bool IsBoxInSpotCone(const Light& light, const AABB& box)
{
    const float range = light.GetRange();
    Matrix4x4f projection;
    // The near distance must stay above zero for a perspective projection. A range of 8 would give
    // 0.00008 and is raised to 0.0001; a range of 20 gives 0.0002.
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(range * 0.00001f, 0.0001f), range);
    Matrix4x4f flip;
    // The light faces along its local +Z, while the projection looks along -Z, so z is negated
    // between the two.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Plane planes[6];
    // Read from right to left, the product takes a world point into the light's space, flips it
    // and projects it. The planes taken from it are therefore in world space, like the box.
    ExtractProjectionPlanes(projection * flip * light.GetWorldToLocalMatrix(), planes);
    return IntersectAABBFrustumFull(box, planes);
}

// The lights that reach a box, each with its sort value: its luminance, times
// the attenuation at the box's centre for a local light or 16 for a shadowed
// directional one, plus its render mode's bias; highest first. A point light
// reaches a box its sphere meets, a spot light one its bounds and cone meet.
dynamic_array<CulledLight> GatherObjectLights(const ActiveLights& active, const ObjectSpec& object)
{
    dynamic_array<CulledLight> culled;
    const AABB box(object.center, object.extent);
    const uint32_t layerBit = 1u << object.layer;
    for (size_t i = 0; i < active.lights.size(); ++i)
    {
        const ActiveLight& a = active.lights[i];
        if ((a.cullingMask & layerBit) == 0)
            continue;
        float key = a.luminance;
        if (a.lightType == kLightDirectional)
        {
            if (a.light->GetShadows() != 0)
                key *= 16.0f;
        }
        else
        {
            // The sphere is packed into one vector: x, y and z are the centre and w is the radius.
            const Vector3f position(a.lightSphere.x, a.lightSphere.y, a.lightSphere.z);
            const bool reaches = a.lightType == kLightPoint ? IntersectAABBSphere(box, Sphere(position, a.lightSphere.w))
                                                            : IntersectAABBAABB(box, a.boundingBox) && IsBoxInSpotCone(*a.light, box);
            if (!reaches)
                continue;
            // The attenuation takes the squared distance, so no square root is needed here.
            key *= a.light->AttenuateApprox(SqrMagnitude(position - object.center));
        }
        // Added after the multiplications, so that neither distance nor the shadow factor changes
        // the weight of the render mode.
        key += GetRenderModeSortBias(a.renderMode);
        // The index refers to active.lights, so the returned list is meaningful only together with
        // the same ActiveLights.
        culled.push_back(CulledLight{static_cast<uint32_t>(i), key});
    }
    // A stable sort keeps lights with equal keys in their active order, so the printed result
    // doesn't vary between runs.
    std::stable_sort(culled.begin(), culled.end(), [](const CulledLight& a, const CulledLight& b) { return a.sortKey > b.sortKey; });
    return culled;
}

std::string Names(const ForwardLightsBlock& block, bool vertex)
{
    std::string text;
    const int count = vertex ? block.vertexLightCount : block.addLightCount;
    for (int i = 0; i < count; ++i)
    {
        const ActiveLight* light = vertex ? block.GetVertexLight(i) : block.GetAddLight(i);
        text += std::string(i ? " " : "") + light->light->GetName();
    }
    return text.empty() ? "none" : text;
}

// Points at the device that Run creates. Builtin and ResetShaderState go through it, so it has to
// be set before either is called.
RecordingGfxDevice* s_Device = nullptr;
// Vertex lights are uploaded in view space.
Matrix4x4f s_WorldToCamera;

// Reads back what the last set-up wrote into the device's parameter table. The name must be that
// of a built-in vector, since index is filled from it.
Vector4f Builtin(const char* name)
{
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return s_Device->GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
}

void PrintBuiltins(const char* indent, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        const Vector4f v = Builtin(name);
        printf("%s%s (%.4f, %.4f, %.4f, %.4f)\n", indent, name, v.x, v.y, v.z, v.w);
    }
}

// Shows the light type, fog and vertex light keywords in the fixed order of this list; other
// enabled keywords are not printed.
void PrintKeywords(const char* indent)
{
    const ShaderKeywordSet& set = Rizuzev::g_SharedPassContext->GetKeywords();
    std::string text;
    for (int index : {keywords::kSpot, keywords::kDirectional, keywords::kDirectionalCookie, keywords::kPoint, keywords::kPointCookie,
                      keywords::kFogLinear, keywords::kFogExp, keywords::kFogExp2, keywords::kVertexLightOn})
        if (set.IsEnabled(index))
            text += std::string(text.empty() ? "" : " ") + keywords::GetKeywordName(index);
    printf("%skeywords: %s\n", indent, text.empty() ? "none" : text.c_str());
}

// Called before each pass set-up, so that values and keywords left by the previous one can't
// appear in its printout. The view matrix is wiped with the rest and has to be put back
// afterwards.
void ResetShaderState()
{
    BuiltinShaderParamValues& values = s_Device->GetBuiltinParamValues();
    values = BuiltinShaderParamValues();
    values.SetMatrixParam(kShaderMatView, s_WorldToCamera);
    Rizuzev::g_SharedPassContext->GetKeywords().Reset();
}

void PrintActiveLights(const ActiveLights& active)
{
    printf("active lights: %d (directional %d, main %s, shadowed directional %s; spot %d on screen, %d off; point %d on screen, %d off)\n",
           static_cast<int>(active.lights.size()), active.numDirLights, active.hasMainLight ? "yes" : "no",
           active.hasShadowedDirectionalLight ? "yes" : "no", active.numOnscreenSpotLights, active.numOffscreenSpotLights,
           active.numOnscreenPointLights, active.numOffscreenPointLights);
    for (size_t i = 0; i < active.lights.size(); ++i)
    {
        const ActiveLight& a = active.lights[i];
        // The number in brackets is the index that CulledLight::lightIndex uses.
        printf("  [%d] %s %s mode %d lightmapped %d mask 0x%08X luminance %.4f%s%s%s", static_cast<int>(i), a.light->GetName(),
               TypeName(a.lightType), a.renderMode, a.lightmappedMode, a.cullingMask, a.luminance, a.isOffscreen ? " off-screen" : "", a.visibleOnScreen ? " visible" : "",
               a.insideShadowRange ? " shadow-range" : "");
        // The rectangle, fade and box describe a light with a limited reach, so directional lights
        // go without them.
        if (a.lightType != kLightDirectional)
        {
            const Vector3f& c = a.boundingBox.GetCenter();
            const Vector3f& e = a.boundingBox.GetExtent();
            printf("%s%s rect (%.4f, %.4f, %.4f, %.4f) fade %.4f box (%.3f, %.3f, %.3f) +- (%.3f, %.3f, %.3f)", a.intersectsNear ? " near" : "",
                   a.intersectsFar ? " far" : "", a.screenRect.x, a.screenRect.y, a.screenRect.width, a.screenRect.height, a.fade, c.x, c.y, c.z,
                   e.x, e.y, e.z);
        }
        printf("\n");
    }
}

// Follows one object from its gathered lights through the forward block and the vertex-lit record
// to the values each pass set-up writes. The parameters in base are copied before the object's
// flags are put in, so they don't carry over to the next object.
void PrintObject(const ObjectSpec& object, const ActiveLights& active, const FindForwardLightsParams& base)
{
    printf("object %s at (%.2f, %.2f, %.2f) +- (%.2f, %.2f, %.2f), layer %d, flags %d\n", object.name.c_str(), object.center.x, object.center.y,
           object.center.z, object.extent.x, object.extent.y, object.extent.z, object.layer, object.flags);
    const dynamic_array<CulledLight> culled = GatherObjectLights(active, object);
    std::string list;
    for (const CulledLight& light : culled)
    {
        char item[128];
        snprintf(item, sizeof(item), "%s%s %.4f", list.empty() ? "" : ", ", active.lights[light.lightIndex].light->GetName(), light.sortKey);
        list += item;
    }
    printf("  culled lights: %s\n", list.empty() ? "none" : list.c_str());

    VisibleNode node;
    node.worldAABB = AABB(object.center, object.extent);
    // The local box is the world box moved to the origin, as for an object with no rotation or
    // scale.
    node.localAABB = AABB(Vector3f(0, 0, 0), object.extent);
    node.renderer = nullptr;
    // One gathered light that is off-screen is enough to set this; with no lights at all it is
    // false.
    node.litByExtraLights = std::any_of(culled.begin(), culled.end(), [&](const CulledLight& c) { return active.lights[c.lightIndex].isOffscreen; });
    FindForwardLightsParams params = base;
    params.flags = object.flags;

    dynamic_array<unsigned char> buffer;
    const size_t offset = LightManager::FindForwardLightsForObject(buffer, culled.data(), static_cast<int>(culled.size()), active, node, params);
    const size_t vertexLit = LightManager::FindVertexLightsForObject(buffer, culled.data(), static_cast<int>(culled.size()), active, node);
    // Both results live in the same buffer and are found by offset. The reference is taken only
    // after the second search, because growing the buffer may move its memory and would leave an
    // earlier reference dangling.
    const ForwardLightsBlock& block = GetForwardLightsBlock(buffer, offset);
    printf("  forward: main %s; additive %s; vertex %s; blends %.4f, %.4f\n", block.mainLight ? block.mainLight->light->GetName() : "none",
           Names(block, false).c_str(), Names(block, true).c_str(), block.lastAddLightBlend, block.lastVertexLightBlend);
    const char* channels[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c)
    {
        printf("  sh %-5s", channels[c]);
        for (int i = 0; i < 9; ++i)
            printf(" %.5f", block.sh.sh[c * 9 + i]);
        printf("\n");
    }
    std::string record;
    const int count = GetVertexLitRecordCount(buffer, vertexLit);
    const ActiveLight* vertexLights[8];
    for (int i = 0; i < count; ++i)
    {
        vertexLights[i] = GetVertexLitRecordLight(buffer, vertexLit, i);
        record += std::string(i ? " " : "") + vertexLights[i]->light->GetName();
    }
    printf("  vertex-lit: %d (%s)\n", count, count ? record.c_str() : "none");

    ResetShaderState();
    LightManager::SetupForwardBaseLights(block);
    printf("  base pass:\n");
    PrintBuiltins("    ", {"_LightColor0", "_WorldSpaceLightPos0", "vezod_LightColor0", "vezod_LightColor1", "vezod_LightColor2", "vezod_LightColor3",
                            "vezod_4LightPosX0", "vezod_4LightPosY0", "vezod_4LightPosZ0", "vezod_4LightAtten0"});
    PrintKeywords("    ");
    for (int i = 0; i < block.addLightCount; ++i)
    {
        ResetShaderState();
        const ActiveLight* light = block.GetAddLight(i);
        // Only the last additive light is blended: with three lights the fades are 1, 1 and
        // lastAddLightBlend.
        const float fade = i == block.addLightCount - 1 ? block.lastAddLightBlend : 1.0f;
        LightManager::SetupForwardAddLight(const_cast<Light*>(light->light), fade);
        printf("  additive pass %s (fade %.4f):\n", light->light->GetName(), fade);
        PrintBuiltins("    ", {"_LightColor0", "_WorldSpaceLightPos0"});
        PrintKeywords("    ");
    }
    // An object with an empty vertex-lit record has no such pass to print.
    if (count > 0)
    {
        ResetShaderState();
        LightManager::SetupVertexLights(count, vertexLights, *Rizuzev::g_SharedPassContext);
        printf("  vertex-lit pass:\n");
        PrintBuiltins("    ", {"vezod_VertexLightParams", "vezod_LightColor0", "vezod_LightPosition0", "vezod_LightAtten0"});
        PrintKeywords("    ");
    }
}

// The values are position (0 to 2), direction (3 to 5), field of view (6), near (7), far (8),
// width (9) and height (10). The range tests and the camera set-up in Run go by these indices.
bool ParseCamera(const char* text, float values[11])
{
    return ParseVector(text, values, 11);
}

// Checks the options and reads the objects file before it changes any engine state. After that the
// order is load, cull, print each object, and last the fog and ambient values.
int Run(const std::string& folder, const std::string& sceneName, int argc, char** argv)
{
    float camera[11] = {};
    bool haveCamera = false;
    float shadowDistance = 40.0f;
    int pixelLights = 2;
    const char* objectsFile = nullptr;
    for (int i = 0; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Every option takes a value, so words are read in pairs. A last word on its own is
        // reported as lacking one, even if the option is unknown.
        const char* value = i + 1 < argc ? argv[++i] : nullptr;
        if (value == nullptr)
        {
            fprintf(stderr, "vezod-lightcull: %s needs a value\n", option.c_str());
            return 2;
        }
        if (option == "--camera")
            haveCamera = ParseCamera(value, camera);
        else if (option == "--shadow-distance")
            shadowDistance = std::strtof(value, nullptr);
        else if (option == "--pixel-lights")
            pixelLights = std::atoi(value);
        else if (option == "--objects")
            objectsFile = value;
        else
        {
            fprintf(stderr, "vezod-lightcull: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // The comparisons are written as !(x > 0) so that NaN, which strtof accepts as input, is
    // refused too; x <= 0 would let it through.
    if (!haveCamera || !(camera[7] > 0.0f) || !(camera[8] > camera[7]) || !(camera[9] > 0.0f) || !(camera[10] > 0.0f) ||
        !(camera[6] > 0.0f && camera[6] < 180.0f) || SqrMagnitude(Vector3f(camera[3], camera[4], camera[5])) == 0.0f)
    {
        fprintf(stderr, "vezod-lightcull: --camera needs PX,PY,PZ,DX,DY,DZ,FOV,NEAR,FAR,W,H with a direction, 0 < FOV < 180, "
                        "0 < NEAR < FAR and a positive size\n");
        return 2;
    }
    std::vector<ObjectSpec> objects;
    if (objectsFile != nullptr && !ReadObjects(objectsFile, objects))
        return 2;

    // This test and the reading of the objects file come before the directory change below, so
    // relative paths still count from where the tool was started.
    if (!std::ifstream(folder + "/" + sceneName))
    {
        fprintf(stderr, "vezod-lightcull: no scene %s in %s\n", sceneName.c_str(), folder.c_str());
        return 1;
    }
    File::SetCurrentDirectory(folder);
    PersistentManager& manager = GetPersistentManager();
    // Sends the engine's library path to the file that make wrote. It has to be in place before
    // the built-in resources are initialised.
    manager.SetPathRemap("library/vezod default resources", folder + "/" + kBuiltinResourcesFile);
    BuiltinResourceManager::StaticInitialize();
    BuiltinResourceManager::InitializeAllResources();
    // The job queue, the shared pass context and the device are all in place before the scene is
    // loaded; the culling and the pass set-ups use them later.
    CreateJobQueue();
    Rizuzev::ShaderPassContextStaticInitialize();
    RecordingGfxDevice device;
    s_Device = &device;
    SetGfxDevice(&device);

    VezodScene* scene = GetSceneManager().LoadScene(sceneName, "", -1, SceneManager::kLoadSceneSingle);
    printf("== %s: %d lights in the registry\n", sceneName.c_str(), GetLightManagerPtr() ? static_cast<int>(GetLightManager().GetLightCount()) : 0);
    // Printed before the result is tested, so the messages of a failed load are shown as well.
    PrintLog("the load");
    if (scene == nullptr)
        return 1;

    const ShadowCullCamera view = MakePerspectiveShadowCullCamera(Vector3f(camera[0], camera[1], camera[2]), Vector3f(camera[3], camera[4], camera[5]),
                                                                  camera[6], camera[7], camera[8], camera[9], camera[10], shadowDistance);
    // ResetShaderState puts this matrix back before every set-up, so it must be set before the
    // first object is printed.
    s_WorldToCamera = view.worldToCamera;
    SceneCullingParameters parameters;
    float baseFar;
    CalculateCameraFrustumPlanes(view, view.worldToClip, view.farClip, parameters.cullingPlanes, baseFar);
    parameters.cullingPlaneCount = 6;
    // All 32 layers are let through here; an object's own layer is tested later, in
    // GatherObjectLights.
    parameters.cullingMask = ~0u;
    ShadowCullData cullData;
    SetupShadowCullData(view, view.position, ShaderReplaceData(), &parameters, cullData);
    printf("camera at (%.2f, %.2f, %.2f) looking (%.4f, %.4f, %.4f), shadow distance %.2f, sphere %s centre (%.3f, %.3f, %.3f) radius %.3f\n",
           view.position.x, view.position.y, view.position.z, cullData.viewDir.x, cullData.viewDir.y, cullData.viewDir.z, cullData.shadowDistance,
           cullData.useSphereCulling ? "yes" : "no", cullData.shadowCullCenter.x, cullData.shadowCullCenter.y, cullData.shadowCullCenter.z,
           cullData.shadowCullRadius);

    // Has to outlive the loop over the objects, whose culled lists hold indices into its lights.
    ActiveLights active;
    dynamic_array<Vector4f> spheres;
    CullLightsForView(parameters, cullData, active, spheres);
    PrintActiveLights(active);
    PrintLog("culling");

    FindForwardLightsParams params;
    params.pixelLightCount = pixelLights;
    // Without render settings the ambient probe is set to zero, so the printed harmonics start
    // from nothing, and the fog and ambient section is left out.
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings != nullptr)
        params.ambientSH = settings->GetFinalAmbientProbe();
    else
        params.ambientSH.SetZero();
    for (const ObjectSpec& object : objects)
        PrintObject(object, active, params);

    if (settings != nullptr)
    {
        ResetShaderState();
        settings->ApplyFogParams();
        settings->SetupAmbient();
        printf("fog and ambient:\n");
        PrintBuiltins("  ", {"vezod_FogColor", "vezod_FogParams", "vezod_FogStart", "vezod_FogEnd", "vezod_FogDensity", "glstate_lightmodel_ambient",
                             "vezod_AmbientSky", "vezod_AmbientEquator", "vezod_AmbientGround"});
        PrintKeywords("  ");
    }
    // Covers everything logged since the culling, the passes of all the objects included.
    PrintLog("the set-ups");

    // The device is a local variable, so the global pointer to it is cleared before it goes out of
    // scope.
    SetGfxDevice(nullptr);
    DestroyJobQueue();
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    // Both forms need at least two words after the program's name: make and a folder, or a folder
    // and a scene.
    if (argc < 3)
    {
        fprintf(stderr, "usage: vezod-lightcull make DIR | vezod-lightcull DIR SCENE --camera PX,PY,PZ,DX,DY,DZ,FOV,NEAR,FAR,W,H "
                        "[--shadow-distance D] [--pixel-lights N] [--objects FILE]\n");
        return 2;
    }
    // Both modes produce engine objects, so the engine is started before the mode is chosen, but
    // after the argument count has been checked.
    StartEngine();
    if (strcmp(argv[1], "make") == 0)
        return Make(argv[2]);
    // Skips the program name, folder and scene, so that Run sees only the options.
    return Run(argv[1], argv[2], argc - 3, argv + 3);
}

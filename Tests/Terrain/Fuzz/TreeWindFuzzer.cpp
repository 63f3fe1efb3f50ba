// Reads arbitrary bytes as a stored tree wind asset, wind zone or tree
// through the class's own transfer on the real object model (either streamed
// byte order, or the tolerant reader over the class's own stored tree), awakes
// it as a load does and works it the way the player's frames do: the asset's
// wind registered and handed to consumers inside and outside a spherical
// zone for a few frames, with property blocks filled from it; the zone's
// force and vector at boxes near, far and on top of it; the tree asked for its
// wind before it is drawn. Whatever the bytes (settings of any value, NaN,
// references to nothing or to an object of another class), nothing reads or
// writes outside what the objects hold, and destroyed objects leave the wind
// managers.
//
// Input: a header byte (bits 0-1 choose the reader: native, swapped,
// tolerant; bits 2-3 the class: asset, zone, tree), then the stored fields.
// A default object of each class goes to VEZOD_FUZZ_SEED_DIR when it is set.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"

using EngineFuzz::Check;

namespace
{
const int kClassIDs[3] = {kSpeedTreeWindAssetClassID, kWindZoneClassID, kTreeClassID};
float s_Clock = 0.0f;
std::vector<uint8_t> s_Seeds[3];
SpeedTreeWindAsset* s_ResidentAsset = nullptr;

Object* Make(int which)
{
    Object* object = Object::Produce(kClassIDs[which], 0, kMemBaseObject, kCreateObjectDefault);
    Check(object != nullptr, "a wind class is not registered");
    object->Reset();
    return object;
}

void Frame()
{
    s_Clock += 1.0f / 30.0f;
    SpeedTreeWindManager::GetInstance()->Update(s_Clock);
}

const AABB kBoxes[] = {AABB(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f)), AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)),
                       AABB(Vector3f(1e30f, 0, -1e30f), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)),
                       AABB(Vector3f(NAN, 0, 0), Vector3f(1, NAN, 1))};

void WorkAsset(SpeedTreeWindAsset& asset)
{
    SpeedTreeWindManager& manager = *SpeedTreeWindManager::GetInstance();
    SpeedTreeWindTimes times[2];
    SpeedTreeLocalWind* locals[2] = {nullptr, nullptr};
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame();
        for (int i = 0; i < 2; ++i)
        {
            const SpeedTreeWind* wind = manager.TickWind(times[i], locals[i], kBoxes[i], asset);
            MaterialPropertyBlock full, billboard;
            SpeedTreeWindManager::FillWindProperties(full, false, false, wind, times[i]);
            SpeedTreeWindManager::FillWindProperties(billboard, false, true, wind, times[i]);
            MaterialPropertyBlock copy;
            SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(copy, full);
            Check(full.GetBufferSize() == SpeedTreeWindManager::kFullBlockFloats, "a full wind block of another size");
        }
    }
    for (SpeedTreeLocalWind* local : locals)
        manager.DeleteLocalWind(local);
}

void WorkZone(WindZone& zone)
{
    for (const AABB& box : kBoxes)
    {
        Vector4f vector;
        (void)zone.ComputeWindVector(box, vector);
        (void)zone.ComputeWindForce(box, s_Clock);
        (void)WindManager::GetInstance().ComputeWindForce(box, s_Clock);
    }
    // The tree wind follows the zones too.
    WorkAsset(*s_ResidentAsset);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EngineFuzz::SetName("FuzzTreeWind");
    EngineFuzz::StartClasses(false);
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::InitializeMessageHandlers();
    EngineFuzz::MakeTimeManager();
    SetIsWorldPlaying(true);
    // A spherical zone at the origin that stays, so that winds go local.
    Vezod::GameObject* zoneObject = CreateGameObject("Sphere", "Transform", nullptr);
    std::string error;
    WindZone* sphere = static_cast<WindZone*>(AddComponent(*zoneObject, kWindZoneClassID, nullptr, &error));
    Check(sphere != nullptr, "no wind zone could be added");
    sphere->SetMode(WindZone::Spherical);
    sphere->SetRadius(5.0f);
    s_ResidentAsset = static_cast<SpeedTreeWindAsset*>(Make(0));
    s_ResidentAsset->AwakeFromLoad(kDidLoadFromDisk);
    for (int which = 0; which < 3; ++which)
    {
        Object* seed = Make(which);
        s_Seeds[which] = WriteStreamed<false>(*seed);
        DestroySingleObject(seed);
    }
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        for (int which = 0; which < 3; ++which)
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(which), static_cast<uint8_t>(which << 2), s_Seeds[which], 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 14))
        return 0;
    const int reader = (data[0] & 3) % 3;
    const int which = ((data[0] >> 2) & 3) % 3;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    SpeedTreeWindManager& manager = *SpeedTreeWindManager::GetInstance();
    const size_t globals = manager.GetGlobalWinds().size();
    const size_t zones = WindManager::GetInstance().GetList().size_slow();

    Object* object = Make(which);
    const int objectID = object->GetInstanceID();
    if (reader == 0)
        ReadStreamed<false>(*object, bytes);
    else if (reader == 1)
        ReadStreamed<true>(*object, bytes);
    else
        EngineFuzz::ReadTolerant(*object, bytes, false);

    Vezod::GameObject* owner = nullptr;
    if (which == 0)
    {
        SpeedTreeWindAsset& asset = *static_cast<SpeedTreeWindAsset*>(object);
        asset.AwakeFromLoad(kDidLoadFromDisk);
        asset.AwakeFromLoad(kDidLoadFromDisk);
        Check(manager.GetGlobalWinds().size() == globals + 1, "an awoken asset's wind is not registered once");
        WorkAsset(asset);
    }
    else
    {
        owner = CreateGameObject("Owner", "Transform", nullptr);
        Vezod::Component& component = *static_cast<Vezod::Component*>(object);
        // A load links a component to the owner its file names; one read
        // without an owner is linked to the fuzzer's game object.
        if (!component.IsAttached())
            Vezod::GameObject::AddComponentInternal(*owner, component);
        component.CheckConsistency();
        component.AwakeFromLoad(kDidLoadFromDisk);
        if (which == 1)
            WorkZone(*static_cast<WindZone*>(object));
        else
        {
            ::Tree& tree = *static_cast<::Tree*>(object);
            std::string error;
            (void)AddComponent(*owner, "MeshRenderer", &error);
            tree.OnWillRenderObject();
            Frame();
            tree.OnWillRenderObject();
        }
    }
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (Object* again = Object::IDToPointer(objectID))
        DestroyObjectHighLevel(again, true);
    if (Object* again = Object::IDToPointer(ownerID))
        DestroyObjectHighLevel(again, true);
    Check(manager.GetGlobalWinds().size() == globals, "a destroyed asset's wind stayed with the manager");
    Check(WindManager::GetInstance().GetList().size_slow() == zones, "a destroyed zone stayed in the zone list");
    Check(manager.GetLocalWinds().empty(), "local winds outlived their consumers");
    return 0;
}

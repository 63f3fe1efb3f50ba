// Collision events between the job that records them and the scripts that
// read them: sorting, message dispatch and the copy into script records.
#include <algorithm>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// The game object of the body with that instance ID, looked up among the
// objects in memory only: an event never loads anything.
Vezod::GameObject* BodyGameObject(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    Vezod::Component* component = dynamic_cast<Vezod::Component*>(object);
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

int GameObjectID(int bodyInstanceID)
{
    Vezod::GameObject* owner = BodyGameObject(bodyInstanceID);
    return owner != nullptr ? owner->GetInstanceID() : 0;
}
}  // namespace

bool SortCollisionEventsByGameObject(const ParticleCollisionEvent& a, const ParticleCollisionEvent& b)
{
    return a.componentInstanceID < b.componentInstanceID;
}

void CollisionEvents::SortCollisionEventThreadArray()
{
    dynamic_array<ParticleCollisionEvent, 4>& events = GetCollisionEventThreadArray();
    std::sort(events.begin(), events.end(), SortCollisionEventsByGameObject);
}

void CollisionEvents::SendCollisionEvents(Vezod::Component& system) const
{
    const dynamic_array<ParticleCollisionEvent, 4>& events = GetCollisionEventScriptArray();
    // A handler may destroy the system (with these events) or the body: each
    // is looked up again by instance ID after every message, never read
    // through a pointer taken before it.
    const int systemID = system.GetInstanceID();
    auto systemAlive = [systemID, &system] { return Object::IDToPointer(systemID) == &system; };
    bool sentAny = false;
    int lastSent = 0;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const int componentID = events[i].componentInstanceID;
        if (sentAny && componentID == lastSent)
            continue;
        Vezod::GameObject* body = BodyGameObject(componentID);
        Vezod::GameObject* own = system.GetGameObjectPtr();
        if (body == nullptr || own == nullptr)
            continue;
        MessageData toOwn;
        toOwn.SetPointer(body, kGameObjectClassID);
        own->SendMessageAny(kParticleCollisionEvent, toOwn);
        if (!systemAlive())
            return;
        body = BodyGameObject(componentID);
        if (body != nullptr && system.GetGameObjectPtr() != nullptr)
        {
            MessageData toBody;
            toBody.SetPointer(system.GetGameObjectPtr(), kGameObjectClassID);
            body->SendMessageAny(kParticleCollisionEvent, toBody);
            if (!systemAlive())
                return;
        }
        lastSent = componentID;
        sentAny = true;
    }
}

int CollisionEvents::GetCollisionEvents(int gameObjectInstanceID, MonoParticleCollisionEvent* out, int capacity) const
{
    const dynamic_array<ParticleCollisionEvent, 4>& events = GetCollisionEventScriptArray();
    size_t i = 0;
    while (i < events.size() && GameObjectID(events[i].componentInstanceID) != gameObjectInstanceID)
        ++i;
    int written = 0;
    for (; i < events.size() && written < capacity; ++i)
    {
        if (GameObjectID(events[i].componentInstanceID) != gameObjectInstanceID)
            break;
        MonoParticleCollisionEvent& record = out[written++];
        record.intersection = events[i].intersection;
        record.normal = events[i].normal;
        record.velocity = events[i].velocity;
        record.colliderInstanceID = events[i].colliderInstanceID;
    }
    return written;
}

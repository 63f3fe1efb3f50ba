// Reads arbitrary bytes as the stored fields of a legacy particle component
// (the ellipsoid or mesh emitter with the abstract emitter's fields, the
// animator, the world collider or the renderer) through the components' own
// transfers on the real object model, in either byte order, then runs the
// effect: frames of emission and animation, the renderer's sheet, quads and
// sort. Whatever the bytes, the reads stay inside them (an allocation of
// exactly their size), the store holds at most 16,250 particles, the sheet's
// frames match its tiles, and a component read once writes and reads back to
// the same bytes.
//
// Input: a header byte (the low three bits choose the component, bit 3 the
// byte order, bit 4 cuts the record at the input's end), then bytes laid over
// the component's own stored fields, which start after the component base's
// fields; an input longer than the fields runs past them. The mesh emitter's
// mesh holds a strip of indices taken from the input's last bytes, so hostile
// index lists come up too. Each component's own record in both byte orders
// goes to VEZOD_FUZZ_SEED_DIR as a seed when it is set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"

using EngineFuzz::Check;

namespace
{
struct Effect
{
    Vezod::GameObject* ellipsoidObject = nullptr;
    Vezod::GameObject* meshObject = nullptr;
    EllipsoidParticleEmitter* ellipsoid = nullptr;
    MeshParticleEmitter* meshEmitter = nullptr;
    ParticleAnimator* animator = nullptr;
    WorldParticleCollider* collider = nullptr;
    ParticleRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    // Each component's stored record as made, and where its own fields start.
    std::vector<uint8_t> defaults[5][2];
    size_t base = 0;
};
Effect s_Effect;

template<class T>
T* Add(Vezod::GameObject& object)
{
    T* component = static_cast<T*>(AddComponent(object, T::kClassID, nullptr, nullptr));
    if (component == nullptr)
        EngineFuzz::Fail("a legacy component could not be added");
    return component;
}

Vezod::GameObject* MakeObject(const char* name)
{
    Vezod::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    static_cast<Transform*>(object->QueryComponentTransform())->SetPosition(Vector3f(0, 2, 0));
    return object;
}

Object& Component(int which)
{
    Effect& e = s_Effect;
    Object* components[5] = {e.ellipsoid, e.meshEmitter, e.animator, e.collider, e.renderer};
    return *components[which];
}

void StartRuntime()
{
    EngineFuzz::SetName("FuzzLegacyParticleReaders");
    EngineFuzz::StartEngine(true);

    Effect& e = s_Effect;
    e.ellipsoidObject = MakeObject("ellipsoid");
    e.meshObject = MakeObject("mesh");
    e.ellipsoid = Add<EllipsoidParticleEmitter>(*e.ellipsoidObject);
    e.animator = Add<ParticleAnimator>(*e.ellipsoidObject);
    e.collider = Add<WorldParticleCollider>(*e.ellipsoidObject);
    e.renderer = Add<ParticleRenderer>(*e.ellipsoidObject);
    e.meshEmitter = Add<MeshParticleEmitter>(*e.meshObject);
    Add<ParticleAnimator>(*e.meshObject);
    e.mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    e.mesh->SetVertices(vertices, 4);
    e.meshEmitter->m_Mesh = e.mesh;
    for (int which = 0; which < 5; ++which)
    {
        e.defaults[which][0] = WriteStreamed<false>(Component(which));
        e.defaults[which][1] = WriteStreamed<true>(Component(which));
    }
    // The collider stores 20 bytes of its own after the component base.
    e.base = e.defaults[3][0].size() - 20;
}

// A strip of up to 12 indices from the input's last bytes; indices past the
// four vertices and degenerate strips come in unchecked, as a stored mesh
// brings them.
void LoadIndices(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> indices(size < 24 ? size / 2 : 12);
    if (!indices.empty())
        std::memcpy(indices.data(), data + size - indices.size() * 2, indices.size() * 2);
    for (uint16_t& index : indices)
        index = index % 8;
    Mesh& mesh = *s_Effect.mesh;
    const uint32_t count = static_cast<uint32_t>(indices.size());
    if (!mesh.SetIndicesComplex(indices.data(), count, 0, kPrimitiveTriangleStrip, Mesh::k16BitIndices | Mesh::kDontCopyIndices))
        return;
    uint16_t* stored = const_cast<uint16_t*>(mesh.GetSubMeshBuffer16(0));
    if (stored != nullptr && count != 0)
        std::memcpy(stored, indices.data(), count * sizeof(uint16_t));
}

void RunEffect()
{
    Effect& e = s_Effect;
    e.renderer->CheckConsistency();
    const UVAnimation& sheet = e.renderer->GetUVAnimation();
    Check(sheet.xTile >= 1 && sheet.yTile >= 1, "a sheet has fewer than one tile");
    // A sheet past the renderer's bound draws as one frame (with an error).
    const int64_t tiles = int64_t(sheet.xTile) * sheet.yTile;
    e.renderer->GenerateUVFrames();
    if (tiles > 1 && tiles <= ParticleRenderer::kMaxUVFrames)
        Check(tiles == e.renderer->GetNumUVFrames(), "the sheet's frames do not match its tiles");
    else
        Check(e.renderer->GetNumUVFrames() == 0, "a sheet of one tile or past the bound has frames");
    Check(e.animator->m_Damping >= 0.0f && e.animator->m_Damping <= 1.0f, "the animator's damping is outside 0 to 1");
    for (float dt : {0.02f, 0.5f})
    {
        e.ellipsoid->UpdateParticleSystem(dt);
        e.meshEmitter->UpdateParticleSystem(dt);
        Check(e.ellipsoid->GetParticleCount() <= kMaxLegacyParticles, "the ellipsoid emitter holds too many particles");
        Check(e.meshEmitter->GetParticleCount() <= kMaxLegacyParticles, "the mesh emitter holds too many particles");
        std::vector<LegacyParticleVertex> quads(e.ellipsoid->GetParticleCount() * 4 + 4);
        e.renderer->BuildQuads(*e.ellipsoid, Matrix4x4f::identity, Vector3f(1, 0, 0), Vector3f(0, 0, 1), 0.0f, -0.1f, quads.data());
        std::vector<float> keys(e.ellipsoid->GetParticleCount());
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = e.ellipsoid->GetParticles()[i].position.z;
        ParticleRenderer::SortParticlesByKey(e.ellipsoid->GetParticles(), keys.data());
    }
}

template<bool kSwap>
void ReadOne(int which, const uint8_t* data, size_t size, bool cut)
{
    Object& component = Component(which);
    const std::vector<uint8_t> record = EngineFuzz::Overlay(s_Effect.defaults[which][kSwap ? 1 : 0], s_Effect.base, data, size, cut);
    if (!ReadStreamed<kSwap>(component, record).outOfBounds)
        EngineFuzz::CheckWritesBackWhole<kSwap>(component);
    RunEffect();
    // The next input starts from the component as made.
    Check(!ReadStreamed<kSwap>(component, s_Effect.defaults[which][kSwap ? 1 : 0]).outOfBounds, "a component's own record reads out of bounds");
}
void WriteSeeds(const char* folder)
{
    for (int which = 0; which < 5; ++which)
        for (int swap = 0; swap < 2; ++swap)
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(which) + "-" + std::to_string(swap), static_cast<uint8_t>(which | (swap << 3)),
                                  s_Effect.defaults[which][swap], s_Effect.base);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    const int which = (header & 7) % 5;
    LoadIndices(data + 1, size - 1);
    s_Effect.ellipsoid->ClearParticles();
    s_Effect.meshEmitter->ClearParticles();
    if ((header & 8) != 0)
        ReadOne<true>(which, data + 1, size - 1, (header & 16) != 0);
    else
        ReadOne<false>(which, data + 1, size - 1, (header & 16) != 0);
    return 0;
}

// The stored forms of sprites, billboards, trails and particle renderers and
// of the legacy particle classes (emitters, animator, renderer, world
// collider), each transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// The rectangle, offset, border, pixels per unit and extrusion, then the
// render data (its indices followed by alignment) and alignment after it.
std::vector<Field> SpriteFields(Context& context)
{
    const int32_t texture = context.MakeID(kTexture2DClassID);
    auto vertex = [](float x, float y) { return Struct("data", "SpriteVertex", {Vector3("pos", x, y, 0)}); };
    Field renderData = Struct("m_RD", "SpriteRenderData",
                              {Ref("texture", "Texture2D", texture), Ref("alphaTexture", "Texture2D", 0),
                               Array("vertices", "vector", vertex(0, 0), {vertex(-0.5f, -0.5f), vertex(0.5f, -0.5f), vertex(0, 0.5f)}),
                               UInt16s("indices", {0, 1, 2}).Aligned(), Rect("textureRect", 16, 32, 64, 64), Vector2("textureRectOffset", 2, 3),
                               Leaf("settingsRaw", "unsigned int", 0x41), Vector4("uvTransform", 100, 48, 100, 64)});
    renderData.Aligned();
    return NamedObjectFields("Coin") + std::vector<Field>{Rect("m_Rect", 14, 29, 68, 70), Vector2("m_Offset", 1, -1), Vector4("m_Border", 2, 2, 3, 3),
                                                          Leaf("m_PixelsToUnits", "float", 100), Leaf("m_Extrude", "unsigned int", 1), renderData};
}

// After the renderer's fields: the sprite and the tint, then alignment.
std::vector<Field> SpriteRendererFields(Context& context)
{
    Field color = Color("m_Color", 1, 0.5f, 0.25f, 0.75f);
    color.Aligned();
    return RendererFields(context) + std::vector<Field>{Ref("m_Sprite", "Sprite", context.MakeID(kSpriteClassID)), color};
}

// No version: the size, the images (their rotated flags followed by padding),
// the cut-out polygon (its indices followed by padding) and the material.
std::vector<Field> BillboardAssetFields(Context& context)
{
    Field rotated = Bytes("rotated", {0, 1});
    rotated.Aligned();
    return NamedObjectFields("Pine") + std::vector<Field>{
                                           Leaf("width", "float", 4),
                                           Leaf("bottom", "float", -0.5f),
                                           Leaf("height", "float", 8),
                                           Array("imageTexCoords", "vector", Vector4("data", 0, 0, 0, 0), {Vector4("data", 0, 0, 0.5f, 1), Vector4("data", 0.5f, 0, 0.5f, 1)}),
                                           rotated,
                                           Array("vertices", "vector", Vector2("data", 0, 0), {Vector2("data", 0, 0), Vector2("data", 1, 0), Vector2("data", 0.5f, 1)}),
                                           UInt16s("indices", {0, 1, 2}).Aligned(),
                                           Ref("material", "Material", context.MakeID(kMaterialClassID)),
                                       };
}

std::vector<Field> BillboardRendererFields(Context& context)
{
    return RendererFields(context) + std::vector<Field>{Ref("m_Billboard", "BillboardAsset", context.MakeID(kBillboardAssetClassID))};
}

// No version, no trailing alignment: the time, the widths, five colour keys
// (bytes r, g, b, a in either byte order), the vertex distance and the flag.
std::vector<Field> TrailRendererFields(Context& context)
{
    std::vector<Field> keys;
    const uint32_t colors[5] = {0xFF0000FFu, 0x00FF00C0u, 0x0000FF80u, 0xFFFFFF40u, 0x00000000u};
    for (int i = 0; i < 5; ++i)
        keys.push_back(Color32(("m_Color[" + std::to_string(i) + "]").c_str(), colors[i]));
    return RendererFields(context) + std::vector<Field>{Leaf("m_Time", "float", 2.5f),           Leaf("m_StartWidth", "float", 0.5f),
                                                        Leaf("m_EndWidth", "float", 0.125f),     Struct("m_Colors", "Gradient", keys),
                                                        Leaf("m_MinVertexDistance", "float", 0.2f), Leaf("m_Autodestruct", "bool", true)};
}

// No version: the mode, five floats and the sort mode (last among the
// settings), then the four meshes.
std::vector<Field> ParticleSystemRendererFields(Context& context)
{
    const int32_t mesh = context.MakeID(kMeshClassID);
    return RendererFields(context) + std::vector<Field>{Leaf("m_RenderMode", "int", 4),         Leaf("m_MaxParticleSize", "float", 0.25f),
                                                        Leaf("m_CameraVelocityScale", "float", 0.5f), Leaf("m_VelocityScale", "float", 0.75f),
                                                        Leaf("m_LengthScale", "float", 3),      Leaf("m_SortingFudge", "float", -2),
                                                        Leaf("m_NormalDirection", "float", 0.5f), Leaf("m_SortMode", "int", 1),
                                                        Ref("m_Mesh", "Mesh", mesh),             Ref("m_Mesh1", "Mesh", 0),
                                                        Ref("m_Mesh2", "Mesh", mesh),            Ref("m_Mesh3", "Mesh", 0)};
}

// Version 2, after the renderer's fields: the stretch settings, the size,
// then the texture sheet block.
std::vector<Field> ParticleRendererFields(Context& context)
{
    return RendererFields(context) + std::vector<Field>{
                                         Leaf("m_CameraVelocityScale", "float", 0.5f),
                                         Leaf("m_StretchParticles", "int", 3),
                                         Leaf("m_LengthScale", "float", 2),
                                         Leaf("m_VelocityScale", "float", 0.25f),
                                         Leaf("m_MaxParticleSize", "float", 0.75f),
                                         Struct("UV Animation", "UVAnimation", {Leaf("x Tile", "int", 4), Leaf("y Tile", "int", 2), Leaf("cycles", "float", 1.5f)}),
                                     };
}

// Version 2: two flags and alignment, the sizes, energies and emission, the
// velocities, the angular settings and three flags, not followed by padding.
std::vector<Field> ParticleEmitterFields()
{
    return ComponentFields(0) + std::vector<Field>{
                                    Leaf("m_Enabled", "bool", true),
                                    Leaf("m_Emit", "bool", false).Aligned(),
                                    Leaf("minSize", "float", 0.2f),
                                    Leaf("maxSize", "float", 0.4f),
                                    Leaf("minEnergy", "float", 1),
                                    Leaf("maxEnergy", "float", 2),
                                    Leaf("minEmission", "float", 10),
                                    Leaf("maxEmission", "float", 20),
                                    Vector3("worldVelocity", 0, 1, 0),
                                    Vector3("localVelocity", 0, 0, 2),
                                    Vector3("rndVelocity", 0.5f, 0.5f, 0.5f),
                                    Leaf("emitterVelocityScale", "float", 0.1f),
                                    Vector3("tangentVelocity", 1, 0, 0),
                                    Leaf("angularVelocity", "float", 45),
                                    Leaf("rndAngularVelocity", "float", 15),
                                    Leaf("rndRotation", "bool", true),
                                    Leaf("Simulate in Worldspace?", "bool", false),
                                    Leaf("m_OneShot", "bool", true),
                                };
}

// The emitter's fields, alignment, the ellipsoid and the inner range.
std::vector<Field> EllipsoidParticleEmitterFields(Context&)
{
    std::vector<Field> fields = ParticleEmitterFields();
    fields.back().Aligned();
    return fields + std::vector<Field>{Vector3("m_Ellipsoid", 2, 1, 3), Leaf("m_MinEmitterRange", "float", 0.5f)};
}

// The emitter's fields, then two more flags (no padding between), alignment,
// the normal velocities and the mesh.
std::vector<Field> MeshParticleEmitterFields(Context& context)
{
    return ParticleEmitterFields() + std::vector<Field>{Leaf("m_InterpolateTriangles", "bool", true), Leaf("m_Systematic", "bool", false).Aligned(),
                                                        Leaf("m_MinNormalVelocity", "float", 0.5f), Leaf("m_MaxNormalVelocity", "float", 1.5f),
                                                        Ref("m_Mesh", "Mesh", context.MakeID(kMeshClassID))};
}

// The colour flag and alignment, five colour keys, the rotation axes, the
// growth, the forces, the damping and two flags.
std::vector<Field> ParticleAnimatorFields(Context&)
{
    std::vector<Field> fields = ComponentFields(0);
    fields.push_back(Leaf("Does Animate Color?", "bool", true).Aligned());
    const uint32_t colors[5] = {0x0AFFFFFFu, 0xB4FF8080u, 0xFF80FF80u, 0xB48080FFu, 0x0A000000u};
    for (int i = 0; i < 5; ++i)
        fields.push_back(Color32(("colorAnimation[" + std::to_string(i) + "]").c_str(), colors[i]));
    return fields + std::vector<Field>{Vector3("worldRotationAxis", 0, 1, 0), Vector3("localRotationAxis", 0, 0, 0.5f), Leaf("sizeGrow", "float", 0.25f),
                                       Vector3("rndForce", 0.1f, 0.1f, 0.1f),   Vector3("force", 0, -2, 0),             Leaf("damping", "float", 0.75f),
                                       Leaf("stopSimulation", "bool", true),    Leaf("autodestruct", "bool", true)};
}

std::vector<Field> WorldParticleColliderFields(Context&)
{
    return ComponentFields(0) + std::vector<Field>{Leaf("m_BounceFactor", "float", 0.25f), Leaf("m_CollisionEnergyLoss", "float", 0.5f),
                                                   Mask("m_CollidesWith", 0x0000FFFBu), Leaf("m_SendCollisionMessage", "bool", true).Aligned(),
                                                   Leaf("m_MinKillVelocity", "float", 0.1f)};
}

const StoredFormClass kSpriteParticleLayouts[] = {
    {"Sprite", kSpriteClassID, SpriteFields},
    {"SpriteRenderer", kSpriteRendererClassID, SpriteRendererFields},
    {"BillboardAsset", kBillboardAssetClassID, BillboardAssetFields},
    {"BillboardRenderer", kBillboardRendererClassID, BillboardRendererFields},
    {"TrailRenderer", kTrailRendererClassID, TrailRendererFields},
    {"ParticleSystemRenderer", kParticleSystemRendererClassID, ParticleSystemRendererFields},
    {"ParticleRenderer", kParticleRendererClassID, ParticleRendererFields},
    {"EllipsoidParticleEmitter", kEllipsoidParticleEmitterClassID, EllipsoidParticleEmitterFields},
    {"MeshParticleEmitter", kMeshParticleEmitterClassID, MeshParticleEmitterFields},
    {"ParticleAnimator", kParticleAnimatorClassID, ParticleAnimatorFields},
    {"WorldParticleCollider", kWorldParticleColliderClassID, WorldParticleColliderFields},
};
VEZOD_STORED_FORM_CLASSES(kSpriteParticleLayouts);
}  // namespace

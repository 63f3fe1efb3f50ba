/*
 * Sorts the lights that reach one object into a main directional light, additive per-pixel lights,
 * at most four vertex lights and a spherical-harmonics remainder, then turns that choice into
 * shader constants. The find methods append their result to a shared byte buffer and return its
 * byte offset; the Get functions read a record back from that offset. Records hold pointers into
 * the ActiveLights array, so that array must stay in place while they are used. The setup methods
 * run later, per pass, and write to the device's builtin values, the pass keywords and the light's
 * own properties. The choice relies on the list being ordered by falling sort key.
 */
#include "Runtime/Lighting/ForwardLights.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Renderers/Culling/VisibleNode.h"

namespace
{
// Four, because the position and attenuation constants give each light one component of a
// Vector4f.
const int kMaxForwardVertexLights = 4;
// Caps the vertex-lit records and sizes the fixed stack arrays here, so raising it grows all of
// them together.
const int kMaxVertexLitLights = 8;
// Fades only happen between lights whose sort values lie closer than the gap
// an importance bias makes.
const float kFadeBias = kRenderModeSortBias[kLightRenderModeImportant];
// Keeps the fade's divisor above zero when both neighbours have the same sort key.
const float kFadeEpsilon = 0.001f;

BuiltinShaderVectorParam VectorParam(const char* name)
{
    int index = 0;
    IsVectorBuiltinParam(name, &index);
    return static_cast<BuiltinShaderVectorParam>(index);
}

BuiltinShaderMatrixParam MatrixParam(const char* name)
{
    int index = 0;
    IsMatrixBuiltinParam(name, &index);
    return static_cast<BuiltinShaderMatrixParam>(index);
}

struct ForwardParams
{
    BuiltinShaderVectorParam lightColors[kMaxForwardVertexLights];
    // posX, posY and posZ each hold one axis for all four vertex lights: component i belongs to
    // light i.
    BuiltinShaderVectorParam posX, posY, posZ, atten, worldSpaceLightPos, lightColor0;
    BuiltinShaderMatrixParam lightMatrix;

    ForwardParams()
        : posX(VectorParam("vezod_4LightPosX0")), posY(VectorParam("vezod_4LightPosY0")), posZ(VectorParam("vezod_4LightPosZ0")),
          atten(VectorParam("vezod_4LightAtten0")), worldSpaceLightPos(VectorParam("_WorldSpaceLightPos0")),
          lightColor0(VectorParam("_LightColor0")), lightMatrix(MatrixParam("_LightMatrix0"))
    {
        const char* names[kMaxForwardVertexLights] = {"vezod_LightColor0", "vezod_LightColor1", "vezod_LightColor2", "vezod_LightColor3"};
        for (int i = 0; i < kMaxForwardVertexLights; ++i)
            lightColors[i] = VectorParam(names[i]);
    }
};

// The static is built on the first call, so the lookups by name happen once and not on each pass
// setup.
const ForwardParams& GetForwardParams()
{
    static const ForwardParams s_Params;
    return s_Params;
}

// The direction towards a directional light: its transform's image of (0, 0, -1),
// from the transform the light cached (world-to-local without scale, whose third
// row is the light's forward direction).
Vector3f DirectionTowardsLight(const Light& light)
{
    const Matrix4x4f& m = light.GetWorldToLocalMatrix();
    return Vector3f(-m.Get(2, 0), -m.Get(2, 1), -m.Get(2, 2));
}

// Copies bytes instead of assigning through a cast pointer, because in a vertex-lit record the
// pointers follow a 4-byte count and may not be aligned.
void WritePointer(unsigned char* at, const ActiveLight* light)
{
    std::memcpy(at, &light, sizeof(light));
}

const ActiveLight* ReadPointer(const unsigned char* at)
{
    const ActiveLight* light;
    std::memcpy(&light, at, sizeof(light));
    return light;
}

// Layout: a 4-byte count, then that many pointers, packed without padding. With 8-byte pointers, 3
// lights take 4 + 24 = 28 bytes. Lights past the eighth are dropped, so the order of the list
// decides which ones survive.
size_t AppendVertexLitRecord(dynamic_array<unsigned char>& buffer, const CulledLight* lights, int count, const ActiveLights& activeLights)
{
    const int n = std::min(count, kMaxVertexLitLights);
    // An offset is handed out instead of an address, since a later append can move the buffer's
    // storage.
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + sizeof(int32_t) + n * sizeof(const ActiveLight*));
    const int32_t stored = n;
    std::memcpy(buffer.data() + offset, &stored, sizeof(stored));
    for (int i = 0; i < n; ++i)
        WritePointer(buffer.data() + offset + sizeof(int32_t) + i * sizeof(const ActiveLight*), &activeLights.lights[lights[i].lightIndex]);
    return offset;
}

// Without an installed lookup this is false, and the object then gets the ambient harmonics
// instead of a probe.
bool IsUsingLightProbes(const VisibleNode& node, int flags)
{
    ILightProbeLookup* probes = GetLightProbeLookup();
    return probes != nullptr && probes->IsUsingLightProbesForRendering(node.renderer, (flags & kForwardLightsHasProbeTetrahedra) != 0,
                                                                       (flags & kForwardLightsProbesBaked) != 0);
}

// Adds to what sh already holds; when there is no lookup or it finds no coefficients, sh stays
// unchanged.
void AddProbeLighting(const VisibleNode& node, SphericalHarmonicsL2& sh)
{
    ILightProbeLookup* probes = GetLightProbeLookup();
    SphericalHarmonicsL2 probe;
    if (probes != nullptr && probes->GetLightProbeCoefficients(node.renderer, node.worldAABB, probe))
        sh += probe;
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// The fade of the light at position i of the list between its neighbours'
// sort values, or 1 when it is not between two lights of one importance class.
bool FadeBetweenNeighbours(const CulledLight* lights, int n, int i, float& fade)
{
    // Also turns away position -1, which the caller uses for "no such light", as well as the first
    // and last entries, which lack a neighbour on one side.
    if (!(i > 0 && i < n - 1))
        return false;
    const float above = lights[i - 1].sortKey;
    const float below = lights[i + 1].sortKey;
    // A gap as wide as the importance bias means the neighbours are of different classes; fade is
    // then left as the caller had it.
    if (!(above - below < kFadeBias))
        return false;
    // With neighbours at 3 and 1 and the light at 2 this gives 1 / 2.001, about 0.5. A light level
    // with the one below gets 0, so two lights about to swap places do so without a visible jump.
    fade = Clamp01((lights[i].sortKey - below) / (above - below + kFadeEpsilon));
    return true;
}
}  // namespace

// A mode outside 0 to 2 gets no bias instead of reading past the table.
float GetRenderModeSortBias(int renderMode)
{
    return renderMode >= 0 && renderMode < 3 ? kRenderModeSortBias[renderMode] : 0.0f;
}

// The pointers lie directly behind the block in the buffer, additive lights first, then vertex
// lights. A block copied out by value therefore loses them, and index must stay below the sum of
// the two counts.
const ActiveLight* ForwardLightsBlock::GetLight(int index) const
{
    return ReadPointer(reinterpret_cast<const unsigned char*>(this + 1) + index * sizeof(const ActiveLight*));
}

// Reads the block in place, so the offset must be one from FindForwardLightsForObject, and the
// reference lasts only until the buffer next grows.
const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<unsigned char>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

int GetVertexLitRecordCount(const dynamic_array<unsigned char>& buffer, size_t offset)
{
    int32_t count;
    std::memcpy(&count, buffer.data() + offset, sizeof(count));
    return count;
}

const ActiveLight* GetVertexLitRecordLight(const dynamic_array<unsigned char>& buffer, size_t offset, int index)
{
    return ReadPointer(buffer.data() + offset + sizeof(int32_t) + index * sizeof(const ActiveLight*));
}

// Approximates a light as directional, seen from the centre of the object's bounds. It adds to
// block->sh, which must already have been set.
void AddLightToSH(const VisibleNode& node, const Light& light, ForwardLightsBlock* block, float scale)
{
    Vector3f direction;
    ColorRGBAf color = light.GetFinalColor();
    if (light.GetType() == kLightDirectional)
    {
        direction = DirectionTowardsLight(light);
    }
    else
    {
        const Vector3f& center = node.worldAABB.GetCenter();
        const Vector3f toLight = light.GetWorldPosition() - center;
        const float distance = Magnitude(toLight);
        // A light sitting on the centre has no direction; the zero vector avoids dividing by zero.
        direction = distance > Vector3f::epsilon ? toLight / distance : Vector3f(0.0f, 0.0f, 0.0f);
        // An object larger than the light's reach gets its light spread thin.
        const float extentSquared = SqrMagnitude(node.localAABB.GetExtent());
        const float rangeSquared = light.GetRange() * light.GetRange();
        // Attenuation is taken no nearer than the object's own extent, so a light close to the
        // centre of a big object does not flood all of it. With range 10 and extent length 20, the
        // squares are 100 and 400, and the result is further scaled by 0.25.
        float attenuation = light.AttenuateApprox(std::max(extentSquared, distance * distance));
        if (extentSquared > rangeSquared)
            attenuation *= rangeSquared / extentSquared;
        color = color * attenuation;
    }
    block->sh.AddDirectionalLight(direction, color * scale);
}

// ---------------------------------------------------------------------------
// The choice

size_t LightManager::FindVertexLightsForObject(dynamic_array<unsigned char>& buffer, const CulledLight* lights, int count,
                                               const ActiveLights& activeLights, const VisibleNode&)
{
    return AppendVertexLitRecord(buffer, lights, count, activeLights);
}

// Vertex-lit objects just take the first eight lights. For others each light goes to the first
// place that accepts it: main, additive, vertex, then harmonics. The block is put together on the
// stack and copied to the buffer at the end.
size_t LightManager::FindForwardLightsForObject(dynamic_array<unsigned char>& buffer, const CulledLight* lights, int count,
                                                const ActiveLights& activeLights, const VisibleNode& node, const FindForwardLightsParams& params)
{
    const int flags = params.flags;
    // The mask keeps the shift below within 32 bits; a node without a renderer counts as layer 0.
    const int layer = node.renderer != nullptr ? node.renderer->GetLayer() & 31 : 0;
    const uint32_t layerBit = 1u << layer;
    const bool probes = IsUsingLightProbes(node, flags);
    const bool lightmapped = (flags & kForwardLightsLightmapped) != 0;

    // Off-screen lights only light objects drawn per vertex.
    dynamic_array<CulledLight> onscreenOnly(kMemTempAlloc);
    if ((flags & kForwardLightsVertexLit) == 0 && node.litByExtraLights)
    {
        onscreenOnly.reserve(count);
        for (int i = 0; i < count; ++i)
            if (!activeLights.lights[lights[i].lightIndex].isOffscreen)
                onscreenOnly.push_back(lights[i]);
        // From here positions refer to the filtered list, so fades compare on-screen neighbours
        // only. The array is declared outside this branch because lights points into it until the
        // end.
        lights = onscreenOnly.data();
        count = static_cast<int>(onscreenOnly.size());
    }
    const int n = count;

    ForwardLightsBlock block;
    block.mainLight = nullptr;
    block.addLightCount = 0;
    block.vertexLightCount = 0;
    block.lastAddLightBlend = 1.0f;
    block.lastVertexLightBlend = 1.0f;

    // Additive lights, then vertex lights; one spare vertex slot for the fade
    // light's copy.
    dynamic_array<const ActiveLight*> addLights(kMemTempAlloc);
    const ActiveLight* vertexLights[kMaxVertexLitLights + 1];
    int vertexCount = 0;

    if ((flags & kForwardLightsVertexLit) != 0)
    {
        block.sh.SetZero();
        vertexCount = std::min(n, kMaxVertexLitLights);
        for (int i = 0; i < vertexCount; ++i)
            vertexLights[i] = &activeLights.lights[lights[i].lightIndex];
    }
    else
    {
        if (activeLights.hasMainLight && !activeLights.lights.empty())
        {
            // The shared main light sits at index 0 of the active lights. It is tested directly
            // against the object's layer, not looked up in the object's own list.
            const ActiveLight& first = activeLights.lights[0];
            if ((first.cullingMask & layerBit) != 0 && !first.hasCookie && !(probes && first.lightmappedMode == 1))
                block.mainLight = &first;
        }
        // A probe's coefficients are added at the end and take the place of the ambient term, so
        // the sum starts from zero here.
        if (probes)
            block.sh.SetZero();
        else
            block.sh = params.ambientSH;

        addLights.reserve(n);
        // The last automatic per-pixel light: its position in the list, -1 for none.
        int lastAutoPixel = -1;
        for (int j = 0; j < n; ++j)
        {
            const uint32_t index = lights[j].lightIndex;
            const ActiveLight& a = activeLights.lights[index];
            const int mode = a.renderMode;
            const bool realtimeOnLightmapped = lightmapped && a.lightmappedMode == 0;
            // A light already taken as main uses up no per-pixel slot. On a lightmapped object,
            // one with lightmappedMode 0 goes on to the tests below.
            if (index == 0 && block.mainLight != nullptr && !realtimeOnLightmapped)
                continue;
            if (block.mainLight == nullptr && a.lightType == kLightDirectional && mode != kLightRenderModeNotImportant && !a.hasCookie &&
                !realtimeOnLightmapped)
            {
                // With no main light chosen yet, the first fitting directional light in the list
                // becomes it; later ones are treated as ordinary lights.
                block.mainLight = &a;
                continue;
            }
            const int added = static_cast<int>(addLights.size());
            // Important lights ignore the limit but still count towards it. With a limit of 2 and
            // the order important, automatic, automatic, the first two are additive, the second is
            // remembered as the one to fade, and the third moves on to the vertex lights.
            if ((mode == kLightRenderModeImportant || (mode != kLightRenderModeNotImportant && added < params.pixelLightCount)) &&
                (flags & kForwardLightsNoAddLights) == 0)
            {
                addLights.push_back(&a);
                if (static_cast<int>(addLights.size()) == params.pixelLightCount && mode != kLightRenderModeImportant)
                    lastAutoPixel = j;
            }
            else if (lightmapped)
            {
            }
            else if (a.lightType == kLightDirectional || vertexCount > kMaxForwardVertexLights - 1)
            {
                // Directional lights have no position for the vertex constants, so they come here,
                // as does everything after the fourth vertex light. On a lightmapped object the
                // empty branch above drops these leftovers.
                AddLightToSH(node, *a.light, &block, 1.0f);
            }
            else
            {
                vertexLights[vertexCount++] = &a;
            }
        }

        // Fades, with A and V the counts the loop left.
        const int addCount = static_cast<int>(addLights.size());
        int lastVertex = addCount + vertexCount - 1;
        float t;
        if (FadeBetweenNeighbours(lights, n, lastAutoPixel, t))
        {
            block.lastAddLightBlend = t;
            if (!lightmapped)
            {
                const ActiveLight& fading = activeLights.lights[lights[lastAutoPixel].lightIndex];
                if (fading.lightType == kLightDirectional)
                {
                    // The harmonics take the share the additive pass leaves: at t = 0.25 they
                    // receive 0.75 of the light.
                    AddLightToSH(node, *fading.light, &block, 1.0f - t);
                }
                else
                {
                    // Also drawn per vertex with the rest of its light; a fifth
                    // vertex light falls off the end.
                    std::memmove(vertexLights + 1, vertexLights, vertexCount * sizeof(vertexLights[0]));
                    vertexLights[0] = addLights.back();
                    const int originalVertexCount = vertexCount;
                    ++vertexCount;
                    if (vertexCount > kMaxForwardVertexLights)
                    {
                        vertexCount = kMaxForwardVertexLights;
                        // The old last vertex light was pushed out, so the position moves back by
                        // one: with 2 additive and 4 vertex lights, from 5 to 4.
                        lastVertex = addCount + originalVertexCount - 2;
                    }
                }
            }
        }
        if (vertexCount > 0)
        {
            block.lastVertexLightBlend = 1.0f;
            // The result can be ignored because the blend was just set to 1 and is changed only on
            // success.
            FadeBetweenNeighbours(lights, n, lastVertex, block.lastVertexLightBlend);
        }
    }

    block.addLightCount = static_cast<int>(addLights.size());
    block.vertexLightCount = vertexCount;
    if (probes)
        AddProbeLighting(node, block.sh);

    // The block is read in place, so it starts on its own alignment.
    const size_t alignment = alignof(ForwardLightsBlock);
    // Vertex-lit records in the same buffer can end at any multiple of four bytes, so the offset
    // is rounded up: with an alignment of 16, a size of 45 gives 48.
    const size_t offset = (buffer.size() + alignment - 1) / alignment * alignment;
    const size_t pointerCount = block.addLightCount + block.vertexLightCount;
    buffer.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + pointerCount * sizeof(const ActiveLight*));
    // Taken after the resize, which may have moved the storage.
    unsigned char* at = buffer.data() + offset;
    std::memcpy(at, &block, sizeof(block));
    at += sizeof(block);
    // Additive pointers must come first, because GetLight indexes both groups as one array.
    for (const ActiveLight* light : addLights)
    {
        WritePointer(at, light);
        at += sizeof(light);
    }
    for (int i = 0; i < vertexCount; ++i)
    {
        WritePointer(at, vertexLights[i]);
        at += sizeof(vertexLights[i]);
    }
    return offset;
}

// ---------------------------------------------------------------------------
// Pass constants

void LightManager::SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    const ForwardParams& params = GetForwardParams();
    GfxDevice* device = GetGfxDevice();
    // A block made for a vertex-lit object can hold eight lights, but these constants have room
    // for four.
    const int vertexCount = std::min(block.vertexLightCount, kMaxForwardVertexLights);
    if (device != nullptr)
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        // Without vertex lights the old constants stay in place, and the keyword is switched off
        // below instead.
        if (vertexCount > 0)
        {
            // Unused slots keep position 0 and attenuation 1; their black colour is what makes
            // them add nothing.
            Vector4f posX(0.0f, 0.0f, 0.0f, 0.0f), posY(0.0f, 0.0f, 0.0f, 0.0f), posZ(0.0f, 0.0f, 0.0f, 0.0f), atten(1.0f, 1.0f, 1.0f, 1.0f);
            for (int i = 0; i < kMaxForwardVertexLights; ++i)
            {
                Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
                if (i < vertexCount)
                {
                    const Light& light = *block.GetVertexLight(i)->light;
                    // The fade light's copy keeps what its additive pass does not draw.
                    float factor = 1.0f;
                    if (i == 0 && block.lastAddLightBlend != 1.0f)
                        factor = 1.0f - block.lastAddLightBlend;
                    else if (i == vertexCount - 1)
                        factor = block.lastVertexLightBlend;
                    const ColorRGBAf c = light.GetFinalColor() * factor;
                    color = Vector4f(c.r, c.g, c.b, c.a);
                    const Vector3f& position = light.GetWorldPosition();
                    posX[i] = position.x;
                    posY[i] = position.y;
                    posZ[i] = position.z;
                    atten[i] = Light::CalcQuadFac(light.GetRange());
                }
                values.SetVectorParam(params.lightColors[i], color);
            }
            values.SetVectorParam(params.posX, posX);
            values.SetVectorParam(params.posY, posY);
            values.SetVectorParam(params.posZ, posZ);
            values.SetVectorParam(params.atten, atten);
        }
        // Clears the colour an earlier object may have left, since the method returns before the
        // light setup when there is no main light.
        if (block.mainLight == nullptr)
            values.SetVectorParam(params.lightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    if (Rizuzev::g_SharedPassContext != nullptr)
    {
        ShaderKeywordSet& keywords = Rizuzev::g_SharedPassContext->GetKeywords();
        if (vertexCount > 0)
            keywords.Enable(keywords::kVertexLightOn);
        else
            keywords.Disable(keywords::kVertexLightOn);
    }
    if (block.mainLight == nullptr)
        return;
    const Light& light = *block.mainLight->light;
    if (device != nullptr)
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        // A w of 0 marks the vector as a direction; SetupForwardAddLight stores 1 there for lights
        // with a position.
        values.SetVectorParam(params.worldSpaceLightPos, Vector4f(DirectionTowardsLight(light), 0.0f));
        Matrix4x4f lightMatrix;
        light.GetMatrix(&light.GetWorldToLocalMatrix(), &lightMatrix);
        // The matrix is only uploaded for lights that use a texture; for others the previous value
        // remains.
        if (light.GetLightTextureMode() != kLightTextureModeNone)
            values.SetMatrixParam(params.lightMatrix, lightMatrix);
    }
    light.SetLightKeyword();
    light.SetPropsToRizuzev(1.0f);
}

// Sets up one additive pass. The light must not be null, and fade is the share of it this pass
// draws, normally below 1 only for the light that is blending out.
void LightManager::SetupForwardAddLight(Light* light, float fade)
{
    const ForwardParams& params = GetForwardParams();
    if (GfxDevice* device = GetGfxDevice())
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        if (light->GetType() == kLightDirectional)
            values.SetVectorParam(params.worldSpaceLightPos, Vector4f(DirectionTowardsLight(*light), 0.0f));
        else
            values.SetVectorParam(params.worldSpaceLightPos, Vector4f(light->GetWorldPosition(), 1.0f));
        Matrix4x4f lightMatrix;
        light->GetMatrix(&light->GetWorldToLocalMatrix(), &lightMatrix);
        if (light->GetLightTextureMode() != kLightTextureModeNone)
            values.SetMatrixParam(params.lightMatrix, lightMatrix);
    }
    light->SetLightKeyword();
    light->SetPropsToRizuzev(fade);
}

// Scales each record's colour by that light's own fade and sets alpha to 1. A negative count is
// treated as zero, and anything past eight is ignored.
void LightManager::SetupVertexLights(int count, const ActiveLight* const* lights, Rizuzev::ShaderPassContext& context)
{
    GfxVertexLight records[kMaxVertexLitLights];
    const int n = std::max(0, std::min(count, kMaxVertexLitLights));
    for (int i = 0; i < n; ++i)
    {
        // The record is refreshed lazily; the light stays the same light.
        Light& light = const_cast<Light&>(*lights[i]->light);
        records[i] = light.GetVertexLightData();
        const float fade = lights[i]->fade;
        records[i].color = ColorRGBAf(records[i].color.r * fade, records[i].color.g * fade, records[i].color.b * fade, 1.0f);
    }
    // Also called with zero lights, so the context learns that there are none.
    SetVertexLightShaderParams(n, records, context);
}

/*
 * Keeps one list of lights, linked through a node reached from each light, and answers questions
 * about it. FindBrightestDirectionalLight walks the list, drops what IsLightSkippedForCulling
 * rejects when asked to, and passes the rest to ChooseMainDirectionalLight, which ranks them by
 * GetMainLightScore. InitializeClass must run before GetLightManager, which dereferences the
 * shared pointer untested; GetLightManagerPtr lets a caller test it first.
 */
#include "Runtime/Lighting/LightManager.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
LightManager* s_LightManager = nullptr;

// The search's candidates live in temporary memory, starting with room for 8.
const size_t kCandidateCapacity = 8;
const float kShadowedScoreScale = 16.0f;
const float kMinimumIntensity = 0.001f;
}  // namespace

void LightManager::InitializeClass()
{
    if (s_LightManager == nullptr)
        s_LightManager = VEZOD_NEW(LightManager, kMemRenderer)();
}

void LightManager::CleanupClass()
{
    VEZOD_DELETE(s_LightManager, kMemRenderer);
    // Nulling the pointer lets GetLightManagerPtr report the end of the registry and a later
    // InitializeClass make a new one.
    s_LightManager = nullptr;
}

LightManager& GetLightManager()
{
    return *s_LightManager;
}

LightManager* GetLightManagerPtr()
{
    return s_LightManager;
}

void LightManager::AddLight(Light* light)
{
    Light::LightListNode& node = light->GetListNode();
    // A listed light is relinked without being counted again, so the count stays equal to the
    // list's length.
    if (node.IsInList())
        node.RemoveFromList();
    else
        ++m_LightCount;
    m_Lights.push_back(node);
}

void LightManager::RemoveLight(Light* light)
{
    Light::LightListNode& node = light->GetListNode();
    if (!node.IsInList())
        return;
    node.RemoveFromList();
    --m_LightCount;
}

dynamic_array<Light*> LightManager::GetLights(LightType type, int layer) const
{
    dynamic_array<Light*> result;
    // Shifting by a negative amount or by 32 and more is undefined, so such a layer gets no bit
    // and matches no light. Layer 5 gives 0x20.
    const uint32_t layerBit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    for (const Light::LightListNode* node = m_Lights.front(); node != m_Lights.end(); node = node->GetNext())
    {
        Light* light = node->GetData();
        if (light->GetType() == type && (light->GetCullingMask() & layerBit) != 0)
            result.push_back(light);
    }
    return result;
}

float GetMainLightScore(const Light& light)
{
    const ColorRGBAf& color = light.GetColor();
    const float score = (0.3f * color.r + 0.59f * color.g + 0.11f * color.b) * light.GetIntensity();
    // A white light of intensity 1 scores 1, or 16 with shadows, so without shadows it needs an
    // intensity above 16 to win.
    return light.GetShadows() != 0 ? score * kShadowedScoreScale : score;
}

int ChooseMainDirectionalLight(const Light* const* lights, size_t count)
{
    int best = -1;
    float bestScore = -1.0f;
    for (size_t i = 0; i < count; ++i)
    {
        if (lights[i]->GetRenderMode() == kLightRenderModeNotImportant)
            continue;
        const float score = GetMainLightScore(*lights[i]);
        // Equal scores keep the earlier light, so list order settles ties.
        if (score > bestScore)
        {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool IsLightSkippedForCulling(const Light& light, uint32_t cullingMask)
{
    if (light.GetType() == kLightArea)
        return true;
    if (light.GetActuallyLightmapped() && light.GetLightmapping() != Light::kLightmappingMixed)
        return true;
    if ((light.GetCullingMask() & cullingMask) == 0)
        return true;
    // Negative intensities fall below the threshold too.
    if (light.GetIntensity() < kMinimumIntensity)
        return true;
    return !light.IsValidToRender();
}

Light* FindBrightestDirectionalLight(bool onlyRenderable)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    dynamic_array<const Light*> candidates(kMemTempAlloc);
    candidates.reserve(kCandidateCapacity);
    const LightManager::LightList& lights = manager->GetAllLights();
    for (const Light::LightListNode* node = lights.front(); node != lights.end(); node = node->GetNext())
    {
        const Light* light = node->GetData();
        if (light->GetType() != kLightDirectional)
            continue;
        // Even with every layer bit set, a light whose own culling mask is 0 is skipped.
        if (onlyRenderable && IsLightSkippedForCulling(*light, ~0u))
            continue;
        candidates.push_back(light);
    }
    const int best = ChooseMainDirectionalLight(candidates.data(), candidates.size());
    // The list hands out mutable lights; const was added just for the candidate array, so the cast
    // restores the original access.
    return best >= 0 ? const_cast<Light*>(candidates[best]) : nullptr;
}

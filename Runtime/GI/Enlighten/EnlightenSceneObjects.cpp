/*
 * Turns instance IDs and object pointers into typed scene objects, and finds the meta pass in a
 * shader. The typed lookups go through one exact class check and give null on a mismatch, so
 * callers test the result instead of the class. The pass lookups share one search over the active
 * subshader and report -1 when it finds nothing.
 */
#include "Runtime/GI/Enlighten/EnlightenSceneObjects.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"

namespace
{
// The class ID cached in the object's flags, compared with one value.
Object* OfExactClass(Object* object, int classID)
{
    // Equality, not derivation: an object of a class derived from the wanted one also gives null.
    // The static_casts below rely on this check.
    return object && object->GetClassID() == classID ? object : nullptr;
}
}  // namespace

// The one lookup here without a class check, so an object of any class can come back.
Object* GetObjectFromInstanceId(int instanceID) { return Object::IDToPointer(instanceID); }

MeshRenderer* GetRendererFromInstanceId(int instanceID)
{
    return static_cast<MeshRenderer*>(OfExactClass(Object::IDToPointer(instanceID), kMeshRendererClassID));
}

Object* GetTerrainFromInstanceId(int instanceID) { return OfExactClass(Object::IDToPointer(instanceID), kTerrainClassID); }

Light* GetLightFromInstanceId(int instanceID) { return static_cast<Light*>(OfExactClass(Object::IDToPointer(instanceID), kLightClassID)); }

LightProbeGroup* GetLightProbeGroupFromInstanceId(int instanceID)
{
    return static_cast<LightProbeGroup*>(OfExactClass(Object::IDToPointer(instanceID), kLightProbeGroupClassID));
}

MeshRenderer* GetRendererFromObject(Object* object) { return static_cast<MeshRenderer*>(OfExactClass(object, kMeshRendererClassID)); }

Mesh* GetMeshFromObject(Object* object)
{
    MeshRenderer* renderer = GetRendererFromObject(object);
    return renderer ? renderer->GetMeshUsedForRendering() : nullptr;
}

int GetMetaShaderPassIndex(const Shader* shader, Rizuzev::Pass** passOut)
{
    // Cleared before any early return, so a result of -1 always comes with a null pass.
    if (passOut)
        *passOut = nullptr;
    Rizuzev::IntShader* runtime = shader ? shader->GetRizuzevShader() : nullptr;
    // The active index must lie in [0, count) before the subshader is fetched by reference below.
    if (!runtime || runtime->GetSubShaderCount() <= 0 || runtime->GetActiveSubShaderIndex() < 0 ||
        runtime->GetActiveSubShaderIndex() >= runtime->GetSubShaderCount())
        return -1;
    const Rizuzev::SubShader& sub = runtime->GetActiveSubShader();
    // Searches from the end, so the last meta pass wins: with meta passes at 1 and 3, the result
    // is 3.
    for (int i = sub.GetPassCount() - 1; i >= 0; --i)
    {
        Rizuzev::Pass* pass = sub.GetPass(i);
        if (pass && pass->GetState().m_LightMode == Rizuzev::kPassMeta)
        {
            if (passOut)
                *passOut = pass;
            return i;
        }
    }
    return -1;
}

void GetMetaShaderPass(const Vezod::Material& material, Rizuzev::Pass*& pass, int& index)
{
    pass = nullptr;
    index = GetMetaShaderPassIndex(material.GetShader(), &pass);
}

int GetMetaShaderPassIndex(const Vezod::Material& material) { return GetMetaShaderPassIndex(material.GetShader()); }

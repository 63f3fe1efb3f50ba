// The scene objects realtime GI works on, found by instance ID as the GI
// scene mapping and the debug views store them: only objects already in
// memory, and only of the exact class asked for (a skinned mesh renderer is
// not a mesh renderer here). And the meta pass a material draws its albedo
// and emission with.
#pragma once

#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

class Object;
class Light;
class LightProbeGroup;
class Mesh;
class MeshRenderer;
class Shader;

namespace Vezod
{
class Material;
}
namespace Rizuzev
{
class Pass;
}

Object* GetObjectFromInstanceId(int instanceID);
MeshRenderer* GetRendererFromInstanceId(int instanceID);
// The terrain class lives in its own module: callers get the object.
Object* GetTerrainFromInstanceId(int instanceID);
Light* GetLightFromInstanceId(int instanceID);
LightProbeGroup* GetLightProbeGroupFromInstanceId(int instanceID);
MeshRenderer* GetRendererFromObject(Object* object);
Mesh* GetMeshFromObject(Object* object);

// The last pass of the shader's active subshader whose light mode is META,
// and its index; null and -1 without a shader or such a pass.
void GetMetaShaderPass(const Vezod::Material& material, Rizuzev::Pass*& pass, int& index);
int GetMetaShaderPassIndex(const Vezod::Material& material);
// The same for a shader.
int GetMetaShaderPassIndex(const Shader* shader, Rizuzev::Pass** pass = nullptr);

// A shader property's interned name.
inline Rizuzev::FastPropertyName GIPropertyName(const char* text)
{
    return Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(text));
}

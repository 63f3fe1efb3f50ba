// The module interface registry: the abstract interfaces through which the
// engine reaches optional modules (audio, physics, animation, terrain, occlusion
// culling, realtime GI, text, particles, VR, the immediate-mode GUI, transport)
// and the desktop shell above it, one process-wide slot per interface.
//
// A module stores its implementation in its initialise callback and clears it in
// its clean-up. A null slot means the module is absent and the caller skips the
// work; that is the normal state of a player built without the module. Slots are
// written only during single-threaded start-up and shutdown and then read from
// any thread without synchronisation.
//
// Each interface declares the operations the engine calls through it, in slot
// order. The header names the modules' types only by declaration, so that it
// includes nothing above the engine's services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/ObjectDefines.h"

class AudioCustomFilter;
class CapsuleCollider;
class Collision2D;
class Collider2D;
// The result of a 2D ray, line or cast query (the 2D interface hands it over
// whole): centroid, contact point, normal out of the hit collider, distance
// and fraction along the query, and the collider.
struct RaycastHit2D
{
    Vector2f centroid = Vector2f(0.0f, 0.0f);
    Vector2f point = Vector2f(0.0f, 0.0f);
    Vector2f normal = Vector2f(0.0f, 0.0f);
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};
class Collider;
class Mesh;
class MeshCollider;
class MonoBehaviour;
class Rigidbody;
class UTF16String;
struct Collision;
typedef struct _MonoObject MonoObject;
namespace Vezod
{
class Cloth;
class Component;
class GameObject;
class Material;
}
class Animation;
struct JobFence;
class Object;
class Renderer;
class Rand;
class WWW;
namespace FMOD { class DSP; }
namespace VezodEngine { namespace Animation { class IAnimationBinding; } }

class IAudio
{
public:
    virtual void SetListenerPause(bool pause) = 0;
    virtual void SetApplicationPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;
    virtual void SuspendVideoTextures() = 0;
    virtual void ResumeVideoTextures() = 0;
    // A movie texture streaming from the download (always made), and a clip
    // streaming or loading it (null, with no clip left, when it cannot start).
    virtual Object* CreateMovieTextureFromWWW(WWW& download) = 0;
    virtual Object* CreateAudioClipFromWWW(WWW& download, bool stream, bool compressed, int audioType) = 0;
    virtual bool IsFormatSupportedByPlatform(const char* type) = 0;
    virtual FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DeleteAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) = 0;

protected:
    ~IAudio() {}
};

class IPhysics
{
public:
    struct RigidBodyState
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f velocity;
        Vector3f angularVelocity;
    };

    virtual void SetRigidBodyState(Rigidbody& body, const RigidBodyState& state) = 0;
    virtual void GetRigidBodyState(Rigidbody& body, RigidBodyState& state) = 0;
    virtual Vector3f GetRigidBodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual void CapsuleColliderSetHeight(CapsuleCollider& collider, float height) = 0;
    // The managed collision for the record's receiving side.
    virtual MonoObject* ConvertContactToMono(const Collision& collision) = 0;
    virtual int GetColliderMaterialInstanceID(Collider& collider) = 0;
    virtual int GetColliderSharedMeshInstanceID(MeshCollider& collider) = 0;
    virtual void* CreateNxMeshFromVezodMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType) = 0;
    virtual bool BakeNxMeshStreamFromVezodMesh(Mesh* mesh, bool convex, bool bigEndian, void* bytesOut) = 0;
    virtual void SetUpSkinnedBuffersOnSkinnedCloth(Vezod::Cloth* cloth, void* positions, void* normals, void* tangents, size_t stride,
                                                   bool readBack) = 0;
    virtual void ReleaseHeightField(void* heightField) = 0;
    virtual void* CreateNxHeightField(void* descriptor) = 0;
    virtual void ReleaseNxTriangleMesh(void* mesh) = 0;
    virtual void ReleaseNxConvexMesh(void* mesh) = 0;
    virtual void* CreateNxMeshFromNxStream(bool convex, const void* bytes, size_t size) = 0;
    virtual void DeleteMemoryStream(void* stream) = 0;

protected:
    ~IPhysics() {}
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    virtual void FixedUpdate() = 0;
    virtual void DynamicUpdate() = 0;
    // The managed collision for a 2D collision record (a Collision2D), from the
    // side the record is being reported to.
    virtual MonoObject* ConvertCollision2DToScripting(const Collision2D* collision) = 0;
    // A 3D ray against the 2D colliders at their depths: true and the nearest hit.
    virtual bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) = 0;
    // The game object of the hit collider's rigid body, else of the collider; null without a collider.
    virtual Vezod::GameObject* GetGameObjectForRaycastHit(const RaycastHit2D& hit) = 0;
};

// A raycast of a batch: the caller's own identifier (not read by the batch),
// and the segment from `from` to `to`.
struct BatchedRaycast
{
    uint32_t tag;
    Vector3f from;
    Vector3f to;
};

// One hit of a batch: the segment's position in the input, the world point and
// normal, the collider's instance ID and that of its body (the collider's own
// without one).
struct BatchedRaycastResult
{
    uint32_t rayIndex;
    Vector3f point;
    Vector3f normal;
    int colliderID;
    int bodyID;
};

struct RaycastHit;
namespace Vezod
{
class GameObject;
}

class IRaycast
{
public:
    virtual ~IRaycast() {}
    // At most one result per segment, in input order, written by position into
    // results (never more than it holds); answers the number written. Trigger
    // colliders are never reported.
    virtual uint32_t BatchIntersect(const dynamic_array<BatchedRaycast>& rays, dynamic_array<BatchedRaycastResult>& results,
                                    uint32_t layerMask, bool staticOnly, int triggers) const = 0;
    // A unit direction; the hit's collider is the native component.
    virtual bool Raycast(const Ray& ray, float distance, int layerMask, int triggers, RaycastHit& out) = 0;
    // Appends every hit to out, after what it held (16 is the array's default
    // alignment for the record, named because the record is only declared here).
    virtual void RaycastAll(const Ray& ray, float distance, int layerMask, int triggers, dynamic_array<RaycastHit, 16>& out) = 0;
    // The game object of the hit collider's body, or of the collider; null without one.
    virtual Vezod::GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) = 0;

    // Whether the box around the ray segment of that length touches one of the
    // boxes (touching counts); false for none.
    bool IntersectAny(const Ray& ray, float length, const AABB* boxes, size_t count) const;
    bool IntersectAny(const BatchedRaycast& raycast, const AABB* boxes, size_t count) const;
    // The box around every start and end point; an empty array gives the empty box.
    MinMaxAABB ComputeBatchAABB(const BatchedRaycast* raycasts, size_t count) const;
};

class IAnimation
{
public:
    // The skeleton node of each bone path hash of an Animator whose hierarchy
    // was optimised away; false (with an error for a hash the skeleton lacks)
    // when the bones are to be found as Transforms or cannot all be found.
    virtual bool PathHashesToIndices(Vezod::Component& animator, const uint32_t* pathHashes, unsigned long count, uint16_t* outIndices) = 0;
    // Installs a custom binding for curves of that custom type on objects of that class.
    virtual void RegisterIAnimationBinding(int classID, int customType, VezodEngine::Animation::IAnimationBinding* binding) = 0;
    // The fence of the job that writes the Animator's global skeleton pose:
    // skinning waits on it before reading the pose and stores its own job there.
    virtual JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Vezod::Component* animator) = 0;
    virtual ~IAnimation() {}
};

// The playback state of one legacy AnimationState as the network sends it.
struct AnimationStateForNetwork
{
    bool enabled;
    float weight;
    float time;
};

class IAnimationStateNetworkProvider
{
public:
    virtual int GetNetworkAnimationStateCount(Animation& animation) = 0;
    virtual void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count) = 0;
    virtual void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in, int count) = 0;
protected:
    ~IAnimationStateNetworkProvider() {}
};

class AwakeFromLoadQueue;
class Camera;
class LODGroupManager;
struct RemapLightmapIndex;

class Heightmap;
class Terrain;
class TerrainData;
struct CullingParameters;
struct SceneNode;
namespace Rizuzev
{
struct FastPropertyName;
}
namespace physx
{
class PxHeightField;
}

// The active terrains in the order they became active (list nodes under the
// renderer label).
typedef std::list<Terrain*, LabelAllocator<Terrain*, kMemRendererId>> TerrainList;

// The terrain module: terrains draw, collide and answer height queries only
// through it. Operations a module may leave out have empty default bodies (the
// physics and lighting test stand-ins implement only what they need), except the
// base-map texture's name: this header only declares the property-name type, so
// every module answers that one itself.
class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
    // The heightmap's physics height field, built on first request through
    // IPhysics::CreateNxHeightField; null when it cannot be built (and from a
    // terrain module without height fields).
    virtual physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap& heightmap)
    {
        (void)heightmap;
        return nullptr;
    }
    // The terrain's extent: ((width - 1) * scale x, scale y, (height - 1) * scale z).
    virtual Vector3f Heightmap_GetSize(Heightmap& heightmap)
    {
        (void)heightmap;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    // The height of the terrain under a world position, plus the terrain's own
    // height: false when the object is not terrain data or the position lies
    // outside the terrain's extent (its far edges are inside).
    virtual bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& position, float& height) const
    {
        (void)terrainData, (void)terrainPosition, (void)position, (void)height;
        return false;
    }
    // One camera's cull of every active terrain on a layer it renders: level of
    // detail, seams, then patches, details and trees queued as the camera's
    // one-frame renderers. Called only with a non-empty culling mask.
    virtual void CullAllTerrains(Camera* camera, const CullingParameters& parameters) { (void)camera, (void)parameters; }
    // Every loaded scene terrain loses its lightmap indices and scale-offsets.
    virtual void ClearLightmapsOnAllTerrains() {}
    // The active list: a terrain joins once, in the order it became active.
    virtual void AddTerrain(Terrain* terrain) { (void)terrain; }
    virtual void RemoveTerrain(Terrain* terrain) { (void)terrain; }
    // The oldest active terrain, or null.
    virtual Terrain* GetActiveTerrain() { return nullptr; }
    virtual const TerrainList& GetActiveTerrains()
    {
        static const TerrainList s_None;
        return s_None;
    }
    // Device resources go (every per-camera patch buffer is released) and come
    // back (drawing recreates them on demand).
    virtual void UnloadTerrainsFromGfxDevice() {}
    virtual void ReloadTerrainsToGfxDevice() {}
    // What global illumination draws a terrain's albedo with: the base-map
    // material (null without one) and the name of its main texture.
    virtual Vezod::Material* TryGetSplatBaseMaterial(Terrain* terrain)
    {
        (void)terrain;
        return nullptr;
    }
    virtual const Rizuzev::FastPropertyName& GetSplatBaseMaterialTextureName() = 0;
    // World bounds of a terrain (of a component that is one; empty otherwise).
    virtual AABB GetWorldAABB(Terrain* terrain)
    {
        (void)terrain;
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    }
    virtual AABB GetWorldAABB(Vezod::Component* component)
    {
        (void)component;
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    }
    // The unit quad realtime global illumination stands a terrain in with.
    virtual Mesh* GetEnlightenProxyMesh(Terrain* terrain)
    {
        (void)terrain;
        return nullptr;
    }
    // The object as a terrain (of its exact class or one derived), or null:
    // what callers that find terrains by instance ID pass the calls here.
    virtual Terrain* AsTerrain(Object* object)
    {
        (void)object;
        return nullptr;
    }
    // A terrain's lightmap scale-offset, baked (type 0) or realtime (type 1),
    // and the scale-offset of its chunk in its realtime-GI system: where
    // global illumination draws it and its debug overlay places its UVs.
    virtual Vector4f GetLightmapST(Terrain* terrain, int lightmapType)
    {
        (void)terrain, (void)lightmapType;
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
    virtual Vector4f GetChunkDynamicUVST(Terrain* terrain)
    {
        (void)terrain;
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
    // Appends the tree renderers' scene nodes and bounds of the terrains that
    // have renderers for the camera to the culling input's terrain list (16 is
    // the array's default alignment for the node, named because the node is
    // only declared here).
    virtual void CollectTreeRenderers(const Camera* camera, dynamic_array<SceneNode, 16>& nodes, dynamic_array<AABB>& bounds)
    {
        (void)camera, (void)nodes, (void)bounds;
    }
    // Stores the tree LOD group managers that render for the camera at their
    // manager indices (below count); a terrain module without trees stores none.
    virtual void CollectLODGroupManagers(const Camera* camera, LODGroupManager** managers, int count)
    {
        (void)camera, (void)managers, (void)count;
    }
    // An additive load: adds the offsets to the static and dynamic lightmap index
    // of every terrain of the queue in memory (indices up to 0xFFFD only).
    virtual void OffsetLightmapIndices(AwakeFromLoadQueue& queue, int staticOffset, int dynamicOffset) = 0;
    // An unload: moves every active terrain's index at or above each remap's first
    // index (up to 0xFFFD) by its delta.
    virtual void OffsetLightmapIndices(RemapLightmapIndex staticRemap, RemapLightmapIndex dynamicRemap) = 0;
    // A game object "Terrain" with a transform and a terrain of the data (and
    // a terrain collider when the physics module is present).
    virtual Vezod::GameObject* CreateTerrainGameObject(TerrainData* terrainData)
    {
        (void)terrainData;
        return nullptr;
    }
    // Active terrains whose data no longer lists their game object as a user
    // are removed from their manager and added again.
    virtual void ReconnectTerrainData() {}
};

class ITerrainPhysics
{
public:
    // Adds a TerrainCollider to the terrain's game object and gives it the data.
    virtual void AttachTerrainCollider(Vezod::GameObject& gameObject, TerrainData& terrainData) = 0;

protected:
    ~ITerrainPhysics() {}
};

struct BlockRange;
struct LocalLightCullJobData;
struct ShadowCullingJobData;
struct CullingOutput;
struct SceneCullingParameters;
struct IndexList;
struct Vector4f;
namespace Umbra
{
class Tome;
class Visibility;
class OcclusionBuffer;
class ShadowCullerExt;
}  // namespace Umbra

// The occlusion module: every use of baked occlusion data goes through it.
// Null when the module is absent; the engine then culls without occlusion data.
class IUmbra
{
public:
    virtual Umbra::Tome* LoadUmbraTome(const uint8_t* bytes, size_t count) = 0;
    virtual void CleanupUmbraTomeData(Umbra::Tome* tome) = 0;
    virtual size_t GetTomeSize(const Umbra::Tome* tome) = 0;
    virtual int GetUmbraObjectCount(const Umbra::Tome* tome) = 0;
    virtual uint32_t GetObjectUserID(const Umbra::Tome* tome, int object) = 0;
    virtual Umbra::ShadowCullerExt* CreateShadowCuller() = 0;
    virtual void DeleteShadowCuller(Umbra::ShadowCullerExt* culler) = 0;
    virtual Umbra::OcclusionBuffer* GetUmbraVisibilityOutputBuffer(Umbra::Visibility* visibility) = 0;
    virtual Umbra::Visibility* AllocateVisibility(const Umbra::Tome* tome, uint32_t* objectIndices, MemLabelId label) = 0;
    virtual void FreeVisibility(Umbra::Visibility* visibility, bool freeObjectIndices, MemLabelId label) = 0;
    virtual void SetOcclusionPortalEnabled(const Umbra::Tome* tome, void* gateState, int portalIndex, bool enabled) = 0;
    // The gate-state block of the scene settings' tome (owned by the caller), or null.
    virtual void* SetupPortals() = 0;
    // Drops the occluded lights from one range of a camera's visible local
    // lights and lowers the range's count (on a culling job).
    virtual void OcclusionCullLocalLights(LocalLightCullJobData& data, BlockRange& range) = 0;
    virtual int CullShadowCastersWithUmbraThreaded(ShadowCullingJobData& data, BlockRange& range, int jobIndex) = 0;
    virtual void RemoveDuplicatesFromMultipleIndexLists(CullingOutput& output, const Umbra::Tome* tome,
                                                        Umbra::Visibility* const* visibilities, int count) = 0;
    // True when the query failed.
    virtual bool QueryPortalVisibility(Umbra::Visibility* visibility, const SceneCullingParameters& parameters,
                                       uint32_t queryFlags, int jobIndex, int jobCount) = 0;
    virtual int BuildMaskShadowCuller(Umbra::ShadowCullerExt* culler, Umbra::Visibility* visibility,
                                      const SceneCullingParameters& parameters, const Vector3f& a, const Vector3f& b, int c) = 0;
    virtual int CullDynamicObjectsUmbra(const AABB* bounds, const Umbra::OcclusionBuffer* buffer, IndexList& list) = 0;
    virtual void CullBoundingSpheresUmbra(const Vector4f* spheres, const Umbra::OcclusionBuffer* buffer, int begin, int end,
                                          uint8_t* flags, uint8_t mask, bool clearOutside) = 0;

protected:
    ~IUmbra() {}
};

class IEnlighten
{
public:
    // Sends a renderer's new emission colour to the realtime GI without a full
    // material update; false when the renderer is not lit by it.
    virtual bool FastUpdateEmissive(Renderer* renderer, ColorRGBAf& color) = 0;
    // Redraws a renderer's albedo and emission for the realtime GI in the next update.
    virtual bool ScheduleMaterialUpdate(int rendererInstanceID) = 0;
    // Brings the runtime's loaded GI data in line with the scene mapping after a
    // scene load, and (with the unloaded scene's GI data folder, empty when
    // unknown) after an unload.
    virtual void SyncRuntimeData(int sceneHandle) = 0;
    virtual void SyncRuntimeData(const std::string& folder) = 0;
    // Every system of the solver gets a material update.
    virtual void UpdateAllMaterials() = 0;
protected:
    ~IEnlighten() {}
};

// Both have a fixed underlying type, so a declaration is enough here.
enum TextAnchor : int;
enum TextAlignment : int;

namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;
}

namespace TextRendering
{
typedef TextRenderingPrivate::Font Font;
typedef TextRenderingPrivate::TextMeshGenerator TextMeshGenerator;

class ITextRendering
{
public:
    // The cached text mesh of a request: text, font, anchor, alignment, word-wrap
    // width, tab size, line spacing, rich text, pixel correct, colour, font scale,
    // font size, font style.
    virtual TextMeshGenerator* TMGenGet(const UTF16String& text, Font* font, TextAnchor anchor, TextAlignment alignment, float wordWrapWidth,
                                        float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                        float fontScale, int fontSize, int fontStyle) const = 0;
    virtual Vector2f TMGenGetCursorPosition(TextMeshGenerator* generator, const RectT<float>& rect, int index) const = 0;
    virtual int TMGenGetCursorIndexAtPosition(TextMeshGenerator* generator, const RectT<float>& rect, const Vector2f& point) const = 0;
    // Drops the cached text meshes; the engine calls it while it destroys every object.
    virtual void TMGenFlush() const = 0;
    virtual int FontGetNumCharactersThatFitWithinWidth(Font* font, const UTF16String& text, float width, int size,
                                                       unsigned int style) const = 0;
protected:
    ~ITextRendering() {}
};

ITextRendering* GetITextRendering();
void SetITextRendering(ITextRendering* module);
}

class IParticleSystem
{
public:
    virtual void SyncJobs() = 0;

protected:
    ~IParticleSystem() {}
};

class ObjectGUIState;
struct ScriptingMethodMono;
template<class T>
class PPtr;
template<class T>
class ListNode;

class IIMGUI
{
public:
    // Runs one OnGUI method of a script component for the current GUI event
    // (layout type 0 without, 1 with automatic layout; skin mode 0); true when
    // the event ended used.
    virtual bool MonoBehaviourDoGUI(ObjectGUIState& objectGUIState, int layoutType, int skinMode, const ScriptingMethodMono& method,
                                    PPtr<MonoBehaviour> behaviour) = 0;
    // Appends a script component with an OnGUI method to the GUI's list
    // (unlinking it from any list first); it leaves by unlinking its node.
    virtual void AddGUIScript(ListNode<MonoBehaviour>& node) = 0;
    // The GUI state a script component keeps for its controls (made on its
    // first GUI event, released with the component).
    virtual ObjectGUIState* CreateObjectGUIState() = 0;
    virtual void DestroyObjectGUIState(ObjectGUIState* state) = 0;
    // The player has no developer console: these do nothing and answer false.
    virtual void ClearDeveloperConsole() = 0;
    virtual void SetDeveloperConsoleVisible(bool visible) = 0;
    virtual bool IsDeveloperConsoleVisible() = 0;

protected:
    ~IIMGUI() {}
};

struct CameraRenderingParams;
struct RenderSurfaceBase;
enum StereoscopicEye : int32_t;

// The kinds of VR device a player can be asked for ("vrmode", the player
// settings); only the plug-in headset (3) is a real device.
enum VRDeviceType : int32_t
{
    kVRDeviceNone = 0,
    kVRDeviceStereo = 1,
    kVRDeviceSplit = 2,
    kVRDeviceOculus = 3,
    kVRDeviceMorpheus = 4
};

// The tracked nodes; any higher value names no node.
enum VRNode : int32_t
{
    kVRNodeLeftEye = 0,
    kVRNodeRightEye = 1,
    kVRNodeCenterEye = 2,
    kVRNodeHead = 3
};

// The registered VR device (the VR module keeps one alive from just before the
// graphics device exists until shutdown, at least the null device). The
// graphics-thread operations (the three *GfxThread ones and the eye-texture
// surface hooks) run on the thread that owns the real graphics device; all
// others on the main thread.
class IVRDevice
{
public:
    virtual ~IVRDevice() {}
    virtual void BeginFrame() = 0;
    virtual void Update() = 0;
    virtual void EndEye(int eye) = 0;
    virtual void EndFrame() = 0;
    virtual void InitializeGfxResources() = 0;
    virtual void CleanupGfxResources() = 0;
    virtual void RequestRecreate() = 0;
    virtual void BeginFrameGfxThread(unsigned int value) = 0;
    virtual void EndEyeGfxThread(int eye) = 0;
    virtual void EndFrameGfxThread(unsigned int frameIndex) = 0;
    virtual void SetActiveCameraPreRender(Camera* camera) = 0;
    virtual void EnterPlayMode() = 0;
    virtual void ExitPlayMode() = 0;
    virtual void SetPause(bool pause) = 0;
    virtual void InitializePoses() = 0;
    virtual void SetStereoRenderTarget(StereoscopicEye eye) = 0;
    virtual void PostRender() = 0;
    // The GL devices pass the texture name as the native texture and null for the last two.
    virtual bool CreateEyeTexture(void* nativeTexture, RenderSurfaceBase* surface, void* unused, void* extra) = 0;
    virtual bool ReleaseEyeTexture(void* nativeTexture, RenderSurfaceBase* surface) = 0;
    virtual CameraRenderingParams GetRenderingParameters(StereoscopicEye eye) const = 0;
    virtual void GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const = 0;
    virtual bool GetDisableVSync() const = 0;
    virtual bool GetDisableBackBufferMSAA() const = 0;
    virtual bool GetActive() const = 0;
    virtual bool GetEnabled() const = 0;
    virtual VRDeviceType GetDeviceType() const = 0;
    virtual std::string GetDeviceModel() const = 0;
    virtual bool Initialize() = 0;
    virtual void OnPreRenderCameraUpdated() = 0;
    virtual void OnPostRender() = 0;
    virtual void OnEnabledUpdated() = 0;
    virtual void OnShowDeviceViewUpdated() = 0;
    virtual void OnRenderScaleUpdated() = 0;
    virtual void OnEnterPlayMode() = 0;
    virtual void OnExitPlayMode() = 0;
    virtual void OnPause(bool pause) = 0;
    virtual void OnInitializePoses() = 0;
    virtual bool GetDevicePresent() const = 0;
    virtual void* GetNativePtr() const = 0;
    virtual Vector3f GetLocalPosition(VRNode node) const = 0;
    virtual Quaternionf GetLocalRotation(VRNode node) const = 0;
    virtual void Recenter() = 0;
};

// The desktop shell's devices as the engine and the scripts query them in every
// mode: the display table (display 0 is the player's own window), the connected
// joysticks, the input reset the scripts ask for and the system copy buffer.
// The shell registers it when the process starts; without one there are no
// displays, joysticks or copy buffer.
class IDesktopShell
{
public:
    virtual int GetDisplayCount() = 0;
    virtual bool HasDisplay(int index) = 0;
    virtual bool IsDisplayActive(int index) = 0;
    // The size a display renders at; false (sizes untouched) for an index that
    // names no display.
    virtual bool GetDisplayRenderingSize(int index, int& width, int& height) = 0;
    // A display's system and rendering resolution, its buffers, and a new
    // rendering resolution: the outputs stay as they are where the platform
    // cannot tell or change them.
    virtual void GetDisplaySystemResolution(int index, int* width, int* height) = 0;
    virtual void GetDisplayRenderingResolution(int index, int* width, int* height) = 0;
    virtual void GetDisplayRenderingBuffers(int index, void** color, void** depth) = 0;
    virtual void SetDisplayRenderingResolution(int index, int width, int height) = 0;
    virtual bool ActivateDisplay(int index, int width, int height, int refreshRate) = 0;
    // The display under a screen position and the position relative to it.
    virtual int RelativeMouseAt(float x, float y, float* relativeX, float* relativeY) = 0;
    // The names of the connected joysticks, in joystick-number order.
    virtual void GetJoystickNames(std::vector<std::string>& names) = 0;
    // Clears every accumulated input and the input manager's axes.
    virtual void ResetInputAxes() = 0;
    // The copy buffer's text as UTF-8 (empty when it holds none), and replacing it.
    virtual std::string GetCopyBuffer() = 0;
    virtual void SetCopyBuffer(const std::string& text) = 0;

protected:
    ~IDesktopShell() {}
};

// The steps the player's start-up, loop and shutdown ask of a windowed shell:
// registered when the player opens its window system, null in batch mode and
// in a process that hosts the engine without a window (every step is then
// skipped). A shell may leave out steps it has nothing to do for.
class IWindowedShell
{
public:
    // Input devices: start and stop, and the resets after a focus loss or a
    // scene load and after a pause.
    virtual void InitInput() {}
    virtual void ShutdownInput() {}
    virtual void ResetInput() {}
    virtual void ResetInputAfterPause() {}
    // The display table (engine start) and its managed side (after graphics).
    virtual void InitializeDisplays() {}
    virtual void InitDisplaysScripting() {}
    // The resolution dialog, shown modally with its title; the saved key
    // bindings it edits; whether an Alt key is held right now.
    virtual void ShowScreenSelector(const char* title) { (void)title; }
    virtual void LoadUserConfiguredInput() {}
    virtual bool IsOptionKeyHeld() { return false; }
    // Frees the hardware and software cursors (engine shutdown).
    virtual void CleanupCursors() {}

protected:
    ~IWindowedShell() {}
};

// The hardware report: sent once when graphics start, shut down at exit.
// Registered by the player's entry; null in a process that hosts the engine.
class IHardwareReport
{
public:
    virtual void ReportHardwareInfo() = 0;
    virtual void ShutdownHardwareReport() = 0;

protected:
    ~IHardwareReport() {}
};

// Game Center: the frame loop runs the queued results on the main thread.
class IGameCenter
{
public:
    virtual void ExecuteQueuedCallbacks() = 0;

protected:
    ~IGameCenter() {}
};

// Not called through the registry in the player: readers only test for null.
class INetwork
{
protected:
    ~INetwork() {}
};
class IApplication
{
protected:
    ~IApplication() {}
};
class IClusterRenderer
{
protected:
    ~IClusterRenderer() {}
};

IAudio* GetIAudio();
void SetIAudio(IAudio* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* module);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module);
ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* module);
ITerrainPhysics* GetITerrainPhysics();
void SetITerrainPhysics(ITerrainPhysics* module);
IUmbra* GetIUmbra();
void SetIUmbra(IUmbra* module);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
IVRDevice* GetIVRDevice();
void SetIVRDevice(IVRDevice* module);
INetwork* GetINetwork();
void SetINetwork(INetwork* module);
IApplication* GetIApplication();
void SetIApplication(IApplication* module);
IClusterRenderer* GetIClusterRenderer();
void SetIClusterRenderer(IClusterRenderer* module);
IDesktopShell* GetIDesktopShell();
void SetIDesktopShell(IDesktopShell* module);
IWindowedShell* GetIWindowedShell();
void SetIWindowedShell(IWindowedShell* module);
IHardwareReport* GetIHardwareReport();
void SetIHardwareReport(IHardwareReport* module);
IGameCenter* GetIGameCenter();
void SetIGameCenter(IGameCenter* module);

// The one generator of the script-facing random functions, seeded once at
// static initialisation from the wall-clock time in seconds.
Rand& GetScriptingRand();

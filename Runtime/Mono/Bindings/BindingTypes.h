// The argument holders of the internal calls and the value types that travel by
// address. Every holder is one pointer with no user-defined copy or destructor,
// so it travels in a register exactly as the managed reference it holds.
#pragma once

#include <cstdint>

#include "Runtime/Mono/Backend/ICallString.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class Object;
struct Vector2fIcall
{
    float x, y;
};
class Vector3f;
class Vector4f;
class Quaternionf;
class Matrix4x4f;
struct ColorRGBAf;
struct ColorRGBA32;
class AABB;
class Ray;
struct Hash128;
struct SphericalHarmonicsL2;
struct AudioConfigurationScripting;
struct JointMotor;
struct JointLimits;
struct JointSpring;
struct SoftJointLimit;
struct SoftJointLimitSpring;
struct JointDrive;
template<class T> class RectT;
typedef RectT<float> Rectf;
// The managed arguments of GUIStyle.Internal_Draw (declared with the GUI styles).
struct MonoInternal_DrawArguments;
struct MonoInternal_DrawWithTextSelectionArguments;
// A managed CharacterInfo (declared with the text bindings).
struct ScriptingCharacterInfo;

// A managed RaycastHit: point, normal, face index, distance, barycentric
// coordinate, then the collider's managed object.
struct ScriptingRaycastHit
{
    float point[3];
    float normal[3];
    uint32_t faceID;
    float distance;
    float uv[2];
    MonoObject* collider;
};

struct JointSpring;
struct WheelFrictionCurve;
struct ParticleSystemParticle;

// A managed RaycastHit2D: the native record's layout with the collider's
// managed object in place of its pointer.
struct ScriptingRaycastHit2D
{
    float centroid[2];
    float point[2];
    float normal[2];
    float distance;
    float fraction;
    MonoObject* collider;
};

struct JointMotor2D;
class NetworkViewID;
struct JointAngleLimits2D;
struct JointTranslationLimits2D;
struct JointSuspension2D;
// The navigation query hit and the off-mesh link record (Runtime/AI).
struct NavMeshHit;
struct OffMeshLinkData;
// The Animator's state and transition records and a target match's weights
// (Runtime/AnimationClips, Runtime/Animator).
struct AnimatorStateInfo;
struct AnimatorTransitionInfo;
struct MatchTargetWeightMask;
// The managed HumanDescription, read in place by its converters.
struct ScriptingHumanDescription;
// A terrain tree instance (Runtime/Terrain).
struct TreeInstance;
// A curve key and the curve a managed AnimationCurve owns (Runtime/Core/Math).
template<class T> struct KeyframeTpl;
template<class T> class AnimationCurveTpl;

// A managed WheelHit: the contact point, normal, forward and sideways
// directions, the suspension force, the two slips, then the collider's
// managed object.
struct ScriptingWheelHit
{
    float point[3];
    float normal[3];
    float forwardDir[3];
    float sidewaysDir[3];
    float force;
    float forwardSlip;
    float sidewaysSlip;
    MonoObject* collider;
};

// A managed Resolution: width, height and refresh rate.
struct ScriptingResolution
{
    int width;
    int height;
    int refreshRate;
};

// A managed RenderBuffer: the render texture's instance ID and the native
// render surface (at 8 on 64-bit, after the padding).
struct ScriptingRenderBuffer
{
    int m_RenderTextureInstanceID;
    void* m_BufferPtr;
};

// A managed render target of a command buffer: a built-in target type, a
// property name identifier (a temporary of the buffer) and a texture's
// instance ID, as three 32-bit integers.
struct MonoRenderTargetIdentifier
{
    int type;
    int nameID;
    int instanceID;
};

// The arguments of Graphics.DrawMesh, laid out as the engine assembly's
// sequential structures (floats and ints only, so no padding).
struct ScriptingDrawMeshTRArguments
{
    int layer;
    int submeshIndex;
    float rotation[4];
    float position[3];
    int castShadows;
    int receiveShadows;
    int reflectionProbeAnchorInstanceID;
};
static_assert(sizeof(ScriptingDrawMeshTRArguments) == 48, "the managed DrawMesh arguments");

// The arguments of the legacy ParticleEmitter.Emit of one particle; rotations
// in degrees.
struct MonoInternalEmitParticleArguments
{
    float position[3];
    float velocity[3];
    float size;
    float energy;
    float color[4];
    float rotation;
    float angularVelocity;
};
static_assert(sizeof(MonoInternalEmitParticleArguments) == 56, "the managed legacy emit arguments");

// The arguments of Graphics.DrawTexture as the engine assembly's sequential
// structure lays them out on this 64-bit platform: the two references are
// pointer-sized and pointer-aligned, so padding follows the colour.
struct ScriptingDrawTextureArguments
{
    float screenRect[4];
    MonoObject* texture;
    float sourceRect[4];
    int leftBorder;
    int rightBorder;
    int topBorder;
    int bottomBorder;
    uint8_t color[4];
    MonoObject* material;
};
static_assert(sizeof(void*) != 8 || sizeof(ScriptingDrawTextureArguments) == 72, "the managed DrawTexture arguments");

struct ScriptingDrawMeshMatrixArguments
{
    int layer;
    int submeshIndex;
    float matrix[16];
    int castShadows;
    int receiveShadows;
    int reflectionProbeAnchorInstanceID;
};
static_assert(sizeof(ScriptingDrawMeshMatrixArguments) == 84, "the managed DrawMesh arguments");

// The device records of VezodEngine.Input and LocationService, laid out as the
// managed structures of the engine assembly declare them (sequential, natural
// alignment). The desktop player has no touch screen, accelerometer or
// location service, so nothing fills them; they exist so a platform that has
// them only replaces the services.
struct ScriptingTouch
{
    int fingerId;
    float positionX, positionY;
    float rawPositionX, rawPositionY;
    float deltaPositionX, deltaPositionY;
    float deltaTime;
    int tapCount;
    int phase;
};

struct ScriptingAccelerationEvent
{
    float x, y, z;
    float deltaTime;
};

struct ScriptingLocationInfo
{
    double timestamp;
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
};

// A managed boolean: one byte, any nonzero value is true.
typedef unsigned char ScriptingBool;

namespace Bindings
{
// The wrapper's cached native pointer; null for a null or destroyed wrapper.
Object* CachedPtrOf(MonoObject* wrapper);
// The pointer field after the header of a managed object that owns a native
// object; null for a null reference.
void* IntPtrFieldOf(MonoObject* object);
void SetIntPtrFieldOf(MonoObject* object, void* pointer);
}  // namespace Bindings

// An engine object: a call's receiver or an object argument.
template<class T>
struct ReadOnlyScriptingObjectOfType
{
    MonoObject* object;

    MonoObject* GetScriptingObject() const { return object; }
    // Null for a null reference and for a wrapper whose native object is gone.
    T* GetPtr() const { return static_cast<T*>(Bindings::CachedPtrOf(object)); }
    bool IsNull() const { return GetPtr() == nullptr; }
    T& GetReference() const { return *GetPtr(); }
};

// The managed object a creating call links to a new native object.
template<class T>
struct ScriptingObjectOfType
{
    MonoObject* object;

    MonoObject* GetScriptingObject() const { return object; }
    T* GetPtr() const { return static_cast<T*>(Bindings::CachedPtrOf(object)); }
};

// A managed object whose first field holds the address of its native object.
template<class T>
struct ScriptingObjectWithIntPtrField
{
    MonoObject* object;

    MonoObject* GetScriptingObject() const { return object; }
    T* GetPtr() const { return static_cast<T*>(Bindings::IntPtrFieldOf(object)); }
    void SetPtr(T* pointer) const { Bindings::SetIntPtrFieldOf(object, pointer); }
};

// Raises System.NotImplementedException naming the call (pending: the exception
// is thrown when the internal call returns).
void RaiseInternalCallNotImplemented(const char* name);

// vezod-build-demo: writes the demo game's data folder from its description.
//
//   vezod-build-demo DESCRIPTION DATA_FOLDER
//
// (the command is BuildDemoGameMain.cpp; this library is also what tests
// link to read descriptions in their own process: BuildDemoGame.h)
//
// The data folder gets "mainData" (the settings and global managers, the
// resource catalogue with its text assets, textures, meshes, shaders and
// materials (meshes at local identifiers 260000 on, shaders at 270000 on,
// materials at 280000 on, in the order described), controller assets (299000
// on), override controllers (299300 on), avatars (299600 on) and billboard
// assets (299900 on),
// and the first scene
// with its GI settings and render settings) and
// "sharedassets0.assets" (the first scene's assets; none yet), written through
// the data-folder builder with type trees, so the player reads them tolerantly.
// Beside the data folder it writes the player's built-in resources file
// ("vezod default resources") with every object of the built-in resource
// table: the textures the engine asks for by name (the render settings'
// default spot-light cookie "Soft.psd", "EscToExit_back.png",
// "EscToExit_text.png" and "WarningSign.psd"), the primitives' meshes under
// their old and new names and the light volumes, the built-in shaders, the
// default font, the GUI skin, the sprite material and the script assets.
// Exits 0 on success, 1 for a bad description or a write failure.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Tests/Substance/SubstanceTestGraph.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/WheelCollider.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tools/DataFolderBuilder/AnimationWriter.h"
#include "Tools/DataFolderBuilder/AudioWriter.h"
#include "Tools/DataFolderBuilder/MovieWriter.h"
#include "Tools/DataFolderBuilder/CameraWriter.h"
#include "Tools/DataFolderBuilder/GlobalManagersWriter.h"
#include "Tools/DataFolderBuilder/LightWriter.h"
#include "Tools/DataFolderBuilder/MaterialWriter.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/DataFolderBuilder/ResourceCatalogueWriter.h"
#include "Tools/DataFolderBuilder/ScriptComponentWriter.h"
#include "Tools/DataFolderBuilder/ScriptManagersWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"
#include "Tools/DataFolderBuilder/TextureWriter.h"
#include "Tools/DemoGame/BuildDemoGame.h"
#include "Tools/DemoGame/DemoBillboardsAndStrips.h"
#include "Tools/DemoGame/DemoLODGroups.h"
#include "Tools/DemoGame/DemoBoundClips.h"
#include "Tools/DemoGame/DemoGIRoom.h"
#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Tests/Animator/Support/ControllerText.h"
#include "Tests/Animator/Support/HumanoidRig.h"

namespace
{
// A script class: its assembly file, namespace and class name.
struct DemoScriptClass
{
    std::string assembly;
    // May be empty: ParseScriptClass accepts "Game.dll::Player", with nothing between the two
    // colons.
    std::string nameSpace;
    std::string className;
};

// The stored fields of a Rigidbody.
struct DemoBody
{
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    // From 0 to 2, checked by the reader and cast to RigidbodyInterpolation when the body is
    // written.
    int interpolate = 0;
    // The number of the statement goes to SetConstraints as it is.
    int constraints = 0;
    // From 0 to 2, checked by the reader before it reaches SetCollisionDetectionMode.
    int collisionDetection = 0;
};

// The stored fields of a box, sphere or capsule collider.
struct DemoCollider
{
    // The class identifier of the box, sphere or capsule collider. It decides which of the shape
    // fields below the reader accepts and which of them the writer passes on.
    int classID = 0;
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
    // Used by a box only.
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    // Used by a sphere and a capsule; a box statement that names a radius is refused.
    float radius = 0.5f;
    float height = 1.0f;
    // The capsule's axis as a number from 0 to 2; the reader refuses other values and other
    // shapes.
    int direction = 1;
    bool trigger = false;
    // The described physics material; empty for the default one.
    std::string material;
};

// A physics material asset, in the scripts' numbering of the combine modes.
struct DemoPhysicMaterial
{
    // The path under which colliders name the material and the catalogue lists it. The part after
    // the last slash becomes the asset's name.
    std::string path;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    int frictionCombine = 0;
    int bounceCombine = 0;
};

// A hinge or fixed joint on a described object, holding its body to the world.
struct DemoJoint
{
    // The class identifier of the hinge or the fixed joint, chosen by the second word of the
    // statement.
    int classID = 0;
    Vector3f axis = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f anchor = Vector3f(0.0f, 0.0f, 0.0f);
    // Infinity is a limit no finite force reaches, so a joint holds unless its statement gives a
    // break force.
    float breakForce = INFINITY;
};
// The first local identifier of the controller demonstration's objects.
constexpr int64_t kOwnObjectLocals = 350000;
// A wheel collider's stored settings (the rest keep their defaults).
struct DemoWheel
{
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
};
// Objects given identifiers of their own ("locals") start here or above,
// after every asset and mixer.
constexpr int64_t kFirstFreeLocal = 320000;

// A TextMesh's stored settings; the font is the built-in default one.
struct DemoTextMesh
{
    std::string text;
    // 0: the font's own size.
    int fontSize = 0;
    float characterSize = 1.0f;
    // 0 upper left to 8 lower right, row by row.
    int anchor = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
};

// The stored fields of a Rigidbody2D.
struct DemoBody2D
{
    float mass = 1.0f;
    float gravityScale = 1.0f;
    bool isKinematic = false;
};

// A 2D collider: class, offset, trigger flag and its own shape.
struct DemoCollider2D
{
    // The class identifier of the 2D shape. Size belongs to the box, radius to the circle, and
    // points to the polygon and the edge collider.
    int classID = 0;
    Vector2f offset = Vector2f(0.0f, 0.0f);
    bool trigger = false;
    Vector2f size = Vector2f(1.0f, 1.0f);
    float radius = 0.5f;
    // The corners in the order described. The reader asks for at least 3 of them for a polygon and
    // 2 for an edge collider, and takes at most 1000.
    std::vector<Vector2f> points;
};

// A 2D joint: hinge or wheel, its anchors, the connected object (empty for
// the world) and its motor and limits.
struct DemoJoint2D
{
    // The class identifier of the 2D hinge or wheel joint.
    int classID = 0;
    Vector2f anchor = Vector2f(0.0f, 0.0f);
    Vector2f connectedAnchor = Vector2f(0.0f, 0.0f);
    // The reader accepts the name only when that object comes earlier and has a 2D body by then,
    // so the writer finds the body already made. A wheel joint must have one.
    std::string connected;
    bool useMotor = false;
    float motorSpeed = 0.0f;
    // Written together with the speed, and only when useMotor is set; otherwise the joint keeps
    // the motor its Reset gives it.
    float motorForce = 10000.0f;
    bool useLimits = false;
    // The lower angle in x and the upper one in y. They are read for a hinge alone and written
    // only when useLimits is set.
    Vector2f limits = Vector2f(0.0f, 359.0f);
};

// The stored fields of a ConstantForce2D.
struct DemoConstantForce2D
{
    Vector2f force = Vector2f(0.0f, 0.0f);
    Vector2f relativeForce = Vector2f(0.0f, 0.0f);
    float torque = 0.0f;
};

// A 2D effector: its kind and the settings a statement may give. The
// object's 2D colliders are used by it.
struct DemoEffector2D
{
    // Zero means that the object has no effector. The writer tests it both for the effector itself
    // and for the used-by-effector flag of the object's 2D colliders.
    int classID = 0;
    float angle = 0.0f;
    // Used by the area and the point effector. The point effector's statement starts from -10
    // instead of this value.
    float magnitude = 10.0f;
    float drag = 0.0f;
    // Used by the surface effector only.
    float speed = 1.0f;
    // Used by the platform effector only.
    float arc = 180.0f;
};

// The stored settings of a WindZone.
struct DemoWindZone
{
    // Stays 0 unless the statement contains "spherical".
    int mode = 0;
    float radius = 20.0f;
    float main = 1.0f;
    float turbulence = 1.0f;
    float pulseMagnitude = 0.5f;
    float pulseFrequency = 0.01f;
};

// The stored settings of a NavMeshAgent (the component's defaults unless described).
struct DemoNavAgent
{
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;
    float baseOffset = 0.0f;
    // From 0 to 99, checked by the reader.
    int priority = 50;
    // From 0 to 4, checked by the reader and passed to SetObstacleAvoidanceType.
    int avoidance = 4;
    bool autoTraverse = true;
    bool autoBraking = true;
};

// The stored settings of a NavMeshObstacle: a box or capsule of a size (the
// capsule's from its radius and height), carving or avoided.
struct DemoNavObstacle
{
    bool box = true;
    // The full size. The writer halves it for SetExtents, so 1 by 2 by 1 is stored as 0.5, 1 and
    // 0.5.
    Vector3f size = Vector3f(1.0f, 2.0f, 1.0f);
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
    bool carve = false;
    bool carveOnlyStationary = true;
    float moveThreshold = 0.1f;
    float timeToStationary = 0.5f;
};

// The stored settings of an OffMeshLink between two described objects.
struct DemoOffMeshLink
{
    // Start and end are names of objects described before the link's own object, so both
    // transforms exist by the time the link is written.
    std::string start;
    std::string end;
    bool biDirectional = true;
    float costOverride = -1.0f;
    // An area number from 0 to 31, checked by the reader.
    int area = 0;
    bool autoUpdatePositions = false;
    bool activated = true;
};

// The stored settings of a particle system and its renderer: constant start
// values, a cone emitter and the optional modules the demo uses.
struct DemoParticleSystem
{
    // The path of a described plain material. It is the one setting the statement cannot leave
    // out.
    std::string material;
    float lifetime = 5.0f;
    float speed = 5.0f;
    float size = 1.0f;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float gravity = 0.0f;
    float rate = 10.0f;
    // Particles of one burst at the start of the cycle (and of each
    // sub-emitter emission); 0 for none.
    int burst = 0;
    // Must not be negative; it goes to the initial module as the upper limit of living particles.
    int maxParticles = 1000;
    uint32_t seed = 0;
    float coneRadius = 1.0f;
    float coneAngle = 25.0f;
    // Size over lifetime from 1 to this factor; negative for none.
    float sizeEnd = -1.0f;
    // Colour over lifetime from white to this colour, when described.
    bool hasColorEnd = false;
    ColorRGBAf colorEnd = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // A speed limit; negative for none.
    float limit = -1.0f;
    float limitDampen = 1.0f;
    // World collision with this bounce and dampen, when described.
    bool collideWorld = false;
    float bounce = 1.0f;
    float dampen = 0.0f;
    // Has an effect only together with collideWorld, as the writer copies it inside the collision
    // block.
    bool collisionMessages = false;
    // The object whose particle system a dying particle emits into; empty for none.
    std::string deathSub;
    bool emission = true;
    bool playOnAwake = true;
    // Particles move in world space rather than with the object.
    bool worldSpace = false;
};

// The older particle components of one object: an ellipsoid or mesh
// emitter with its animator, an optional world collider and the renderer.
struct DemoLegacyParticles
{
    std::string material;
    // The described mesh a mesh emitter fills; empty for an ellipsoid.
    std::string mesh;
    Vector3f ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);
    // In this pair and the two below it, the reader refuses a lowest value above the highest one;
    // equal values are accepted and give a fixed amount.
    float minSize = 0.1f, maxSize = 0.1f;
    float minEnergy = 3.0f, maxEnergy = 3.0f;
    float minEmission = 50.0f, maxEmission = 50.0f;
    Vector3f worldVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rndVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    bool worldSpace = true;
    bool oneShot = false;
    // The animator's five colour keys from birth to death, when described.
    bool hasColors = false;
    // Filled by the "colors" setting, which needs all five keys of four numbers each, and handed
    // to the animator only when hasColors is set.
    ColorRGBAf colors[5];
    float sizeGrow = 0.0f;
    Vector3f force = Vector3f(0.0f, 0.0f, 0.0f);
    float damping = 1.0f;
    // A world collider with this bounce and energy loss, when described.
    bool collide = false;
    float bounce = 0.5f;
    float energyLoss = 0.0f;
    bool collisionMessages = false;
    // From 0 to 5, checked by the reader and stored as the renderer's m_StretchParticles.
    int renderMode = 0;
    // Columns and rows of the particle sheet, each at least 1; 1 by 1 uses the whole texture.
    int sheetX = 1, sheetY = 1;
    float maxParticleSize = 0.25f;
};

// One game object of the first scene with all that later statements attach to it. The reader adds
// it at its "object" statement and then changes it in place. The writer walks the objects in order
// and gives the components they have one local identifier after another, so the order of the
// blocks in WriteMainData, not the order of these members, decides the identifiers.
struct DemoObject
{
    // Unique among the objects. Later statements find the object by it, and the writer's maps of
    // transforms, bodies and renderers use it as their key.
    std::string name;
    // The first local identifier of the object and its components (and of a
    // script asset first used on it); 0 for the scene's running numbering.
    int64_t firstLocal = 0;
    // Empty for a root object. Otherwise it names an object described earlier, whose transform is
    // therefore made before this one.
    std::string parent;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // Euler angles in degrees.
    Vector3f rotation = Vector3f(0.0f, 0.0f, 0.0f);
    bool active = true;
    std::vector<DemoScriptClass> scripts;
    // Whether each script component is stored enabled, in the scripts' order.
    std::vector<bool> scriptEnabled;
    // The stored field values of each script component, in the scripts' order.
    std::vector<std::vector<ScriptFieldValue> > scriptFields;
    // The described mesh a mesh filter and mesh renderer draw; empty for none.
    std::string rendererMesh;
    // The described material of the renderer's one slot; empty for none.
    std::string rendererMaterial;
    // A Rigidbody with the stored fields of the body, when described.
    bool hasBody = false;
    // Meaningful only with hasBody. The joints of the "joint" statement also need that flag set
    // before them.
    DemoBody body;
    // Colliders, in the order described.
    std::vector<DemoCollider> colliders;
    // A Rigidbody2D and the 2D colliders, in the order described.
    bool hasBody2D = false;
    DemoBody2D body2D;
    std::vector<DemoCollider2D> colliders2D;
    // A ConstantForce2D, when described, and the 2D joints in their order.
    bool hasConstantForce2D = false;
    // Meaningful only with hasConstantForce2D.
    DemoConstantForce2D constantForce2D;
    // Several joints are allowed, unlike the constant force or the effector, of which the reader
    // takes one per object.
    std::vector<DemoJoint2D> joints2D;
    // A 2D effector, when described (after the 2D joints); classID 0 for none.
    DemoEffector2D effector2D;
    // A NetworkView observing the object's transform, when described (after
    // every other component): its synchronisation mode and scene view ID.
    bool hasNetworkView = false;
    int networkSync = 1;
    // Zero when the statement gives no scene-id. A given one lies between 1 and
    // NetworkViewID::kMaxSceneID.
    uint32_t networkSceneID = 0;
    // A WindZone, when described (after the 2D joints).
    bool hasWindZone = false;
    DemoWindZone windZone;
    // A Tree, when described (after the WindZone), with a tree wind asset of
    // its own stored just before it when asked for.
    bool hasTree = false;
    // Adds one more object, and so one more local identifier, in front of the tree's own.
    bool treeWindAsset = false;
    // A ParticleSystem with its renderer, when described (after the WindZone).
    bool hasParticleSystem = false;
    DemoParticleSystem particles;
    // The legacy particle components, when described (after the ParticleSystem).
    bool hasLegacyParticles = false;
    DemoLegacyParticles legacy;
    // The demo's terrain with a TerrainCollider, when described (after the
    // particle system), its trees of the named prefab object.
    bool hasTerrain = false;
    // Empty for a terrain without this kind of tree: the lookup by name then finds no game object
    // and the terrain builder receives null.
    std::string terrainTreePrefab;
    // The terrain component's screen-space error and splat distance.
    float terrainPixelError = 5.0f;
    float terrainSplatDistance = 1000.0f;
    // A second tree prototype, an object with an LOD group (empty for none),
    // and where its trees stand (terrain coordinates, 0 to 1 across).
    std::string terrainLODTree;
    std::vector<Vector2f> terrainLODTreeSpots;
    // Joints, in the order described.
    std::vector<DemoJoint> joints;
    // A CharacterController, when described (after the colliders).
    bool hasController = false;
    float controllerRadius = 0.5f;
    float controllerHeight = 2.0f;
    // A WheelCollider, when described.
    bool hasWheel = false;
    DemoWheel wheel;
    // A cloth: a plane of this side drawn by a SkinnedMeshRenderer with the
    // described material, its particles on the +z edge fixed; 0 for none.
    float clothSize = 0.0f;
    // May stay empty, in which case the cloth's renderer gets no material slot.
    std::string clothMaterial;
    // A Light, when described.
    bool hasLight = false;
    LightSpec light;
    // A Camera, when described.
    bool hasCamera = false;
    CameraSpec camera;
    // The game object's layer (0 to 31), which cameras' culling masks select.
    int layer = 0;
    // A TextMesh (with the MeshRenderer it requires) drawing this text with the
    // built-in default font, when described.
    bool hasTextMesh = false;
    DemoTextMesh textMesh;
    // An Animation component playing a described clip, when described.
    bool hasAnimation = false;
    AnimationSpec animation;
    // An Animator over a described controller (or override) and, when
    // named, a described avatar, with its culling mode (0 to 2).
    bool hasAnimator = false;
    std::string animatorController;
    std::string animatorAvatar;
    // Passed to SetCullingMode; the reader lets through 0, 1 and 2.
    int animatorCulling = 0;
    // A billboard, line or trail renderer, when described.
    DemoStripRenderers strips;
    // The realtime-GI rectangle the object draws (an index into the
    // description's rectangles), -1 for none.
    int giQuad = -1;
    // The navigation components, when described (after the camera, before
    // the scripts): an agent, an obstacle, an off-mesh link.
    bool hasNavAgent = false;
    DemoNavAgent navAgent;
    bool hasNavObstacle = false;
    DemoNavObstacle navObstacle;
    bool hasOffMeshLink = false;
    DemoOffMeshLink offMeshLink;
};

// A method that the stored initialise-on-load manager lists for the player. The flag comes from
// the optional ":before" at the end of the statement.
struct DemoInitializeOnLoad
{
    DemoScriptClass owner;
    std::string method;
    bool beforeScene = false;
};

// A text asset listed in the resource catalogue under its path.
struct DemoResource
{
    // The key a script loads the asset by. The asset's own name is the last component of it, so
    // "texts/intro" is stored under the name "intro".
    std::string path;
    std::string text;
};

// A texture asset listed in the resource catalogue under its path.
struct DemoTexture
{
    std::string path;
    // Filled by one of two parsers: the demo pictures' own one for their sources, and
    // ParseTextureSpec for the rest.
    TextureSpec spec;
};

// A mesh asset listed in the resource catalogue under its path.
struct DemoMesh
{
    std::string path;
    MeshSpec spec;
};

// A shader asset listed in the resource catalogue under its path; its text is
// read from a file beside the description.
struct DemoShader
{
    std::string path;
    // The whole text, read while the description is read, so a missing shader file is reported at
    // the statement that names it.
    std::string text;
    // A shader described before it that this one's "Dependency" names: the
    // shader is then stored as built, with that one among its dependencies.
    std::string dependencyPath;
};

// A material asset listed in the resource catalogue under its path; its shader
// and textures are described ones, named by path.
struct DemoMaterial
{
    std::string path;
    std::string shaderPath;
    // Textures are known here by their source paths only. The writer puts instance IDs for them
    // and for the shader into a copy of this record.
    MaterialSpec spec;
};

// A procedural material of the builder's graph (the procedural tests' "Bricks":
// value noise seeded by "$randomseed", a vertical gradient to "tint", the two
// blended and levelled, and a normal map from the noise) in a substance
// archive of its own; each named output becomes a procedural texture of one
// level, raw and point filtered, bound to the shader's texture property.
struct DemoProcedural
{
    std::string path;
    std::string shaderPath;
    // From 0 to 5, checked by the reader and handed to SetLoadingBehavior.
    int behavior = 1;
    bool readable = false;
    // The exponent of the side, used for both width and height: 4 stands for 16 pixels, and the
    // reader allows 0 to 12, which is up to 4096.
    int sizeExponent = 4;
    // Written as the value of the graph's "$randomseed" input, after the inputs have taken their
    // defaults.
    int seed = 7;
    float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
    // The shader's texture property and the output ("diffuse" or "normal").
    std::vector<std::pair<std::string, std::string>> outputs;
};

// A realtime reflection probe on a game object of its own, rendered when a
// script asks, all faces at once unless slicing says otherwise.
struct DemoReflectionProbe
{
    // The probe's own game object, with its position.
    std::string object;
    Vector3f position = Vector3f(0, 0, 0);
    int resolution = 64;
    // From 0 to 2, cast to the probe's TimeSlicingMode.
    int slicing = 0;
    Vector3f size = Vector3f(10, 10, 10);
};

// A controller asset listed in the resource catalogue under its path: the
// state machine of the text file, playing described animation clips (the
// text's clip numbers index them).
struct DemoController
{
    std::string path;
    std::string text;
    // Paths of described clips. Their number must be at least the number of clips the state
    // machine text plays, which the reader checks.
    std::vector<std::string> clips;
    // State machine behaviours: a state's name and the script class
    // ("assembly:namespace:class") of the behaviour attached to it.
    std::vector<std::pair<std::string, std::string>> behaviours;
};

// An override controller listed under its path: a described controller (or
// override) with pairs of described clips, the original then its override.
struct DemoOverrideController
{
    std::string path;
    std::string basePath;
    // Each pair is read as two words, so a clip left without its partner ends the reading with an
    // error.
    std::vector<std::pair<std::string, std::string> > pairs;
};

// An avatar listed under its path, built from the shared test rigs: the
// humanoid, or a generic chain whose root-motion bone is named.
struct DemoAvatar
{
    std::string path;
    bool humanoid = true;
    // Read for a generic avatar only, and optional there.
    std::string rootMotionBone;
};

// What one description file says, gathered by ReadDescription and used up by WriteMainData. The
// position of an asset in its vector is part of its identity, because the writer adds it to the
// first local identifier of its kind: the second mesh is stored at 260000 + 1. Adding a statement
// in the middle therefore moves the identifiers of the assets of that kind behind it.
struct DemoDescription
{
    std::string company = "Vezod";
    std::string product = "Vezod Demo";
    // Stored in the build settings as they are written; the scenes' files are not opened here.
    std::vector<std::string> scenes;
    std::vector<std::string> plugins;
    // Empty: the player's own choice of device.
    std::vector<int32_t> graphicsAPIs;
    // The three time values are read together by the "time" statement, so a description gives them
    // all or keeps these.
    float fixedTimestep = 0.02f;
    float maximumTimestep = 1.0f / 3.0f;
    float timeScale = 1.0f;
    // The window a first run opens (the preferences of an earlier run win).
    // Small unless described, so the test scenes render quickly on a software
    // rasteriser.
    int32_t windowWidth = 320;
    int32_t windowHeight = 240;
    // In the order described, which puts parents before their children. The writer depends on that
    // order to find a parent's transform.
    std::vector<DemoObject> objects;
    // Assembly file names for the script manager, in the order described.
    std::vector<std::string> assemblies;
    std::vector<DemoInitializeOnLoad> initializeOnLoad;
    std::vector<DemoResource> resources;
    std::vector<DemoTexture> textures;
    std::vector<DemoMesh> meshes;
    std::vector<DemoShader> shaders;
    std::vector<DemoMaterial> materials;
    std::vector<DemoProcedural> procedurals;
    std::vector<DemoPhysicMaterial> physicMaterials;
    // Audio clips and the audio components of the objects.
    AudioDescription audio;
    // Movie textures, in the order described.
    std::vector<MovieSpec> movies;
    // The first scene's lightmap settings are written only when described.
    bool giSettings = false;
    float indirectScale = 1.0f;
    // Written to the GI settings as m_TemporalCoherenceThreshold.
    float updateThreshold = 1.0f;
    // The first scene's navigation data, a square floor baked at a height;
    // written with its navigation settings only when described.
    bool navMeshFloor = false;
    // The side of the square, which is centred on the origin: 20 covers -10 to 10 along x and z.
    float navMeshFloorSize = 0.0f;
    float navMeshFloorHeight = 0.0f;
    // Further walkable rectangles baked with the floor: x0, z0, x1, z1, height.
    std::vector<std::array<float, 5> > navMeshAreas;
    // The first scene's render settings are written only when fog, ambient
    // light or a sky is described.
    RenderSettingsSpec renderSettings;
    // The sky: the text of its shader, drawn by a material of its own; empty
    // for none.
    std::string skyShaderText;
    // Realtime reflection probes, in the order described.
    std::vector<DemoReflectionProbe> reflectionProbes;
    // Legacy animation clips, in the order described.
    std::vector<AnimationClipSpec> animationClips;
    // The clips an Animator plays, by path (each also in animationClips, in
    // the order described, for its identifier).
    std::map<std::string, DemoBoundClip> boundClips;
    // Billboard assets, in the order described.
    std::vector<DemoBillboardAsset> billboards;
    // Controller assets, override controllers and avatars, in the order described.
    std::vector<DemoController> controllers;
    // An override may use an earlier override as its base, so lookups of a controller path search
    // both lists.
    std::vector<DemoOverrideController> overrideControllers;
    std::vector<DemoAvatar> avatars;
    // Realtime-GI systems and their rectangles, in the order described.
    std::vector<DemoGISystem> giSystems;
    // A DemoObject holds an index into this list, so entries must not be removed or moved once the
    // reader has added them.
    std::vector<DemoGIQuad> giQuads;
    // LOD groups, in the order described.
    std::vector<DemoLODGroup> lodGroups;
};

// Where the reasons go when a caller in the same process collects them
// (ReadDemoDescription); the command prints them on its error output.
std::string* g_FailureSink = nullptr;

// Reports a reason and returns false on both ways, so that callers can write "return Fail(...)".
// With a sink set, the line is added to the end of its text and several reasons can gather there;
// without one it goes to the error stream.
bool Fail(const std::string& message)
{
    if (g_FailureSink != nullptr)
        *g_FailureSink += "vezod-build-demo: " + message + "\n";
    else
        fprintf(stderr, "vezod-build-demo: %s\n", message.c_str());
    return false;
}

// The index of the described asset with that path (paths are found without
// regard to ASCII case, as the resource catalogue finds them), or -1.
template<class Asset>
int FindDescribed(const std::vector<Asset>& assets, const std::string& path)
{
    // The first match is returned. Callers in the writer add the result to the first local
    // identifier of the asset's kind, so a -1 must have been ruled out by the reader beforehand;
    // otherwise the sum would point at the identifier in front of the range.
    for (size_t index = 0; index < assets.size(); ++index)
        if (ToLower(assets[index].path) == ToLower(path))
            return static_cast<int>(index);
    return -1;
}

// A text mesh's settings, each a word and its values, then "text" and the
// rest of the line: [font-size <n>] [character-size <s>] [anchor <0-8>]
// [color <r>,<g>,<b>,<a>] text <text>.
bool ParseTextMeshSettings(std::istringstream& words, DemoTextMesh& spec, std::string& error)
{
    std::string word;
    // An accepted setting goes on with the next word; a missing value or one out of range falls
    // through to the error at the end of the loop. "text" leaves the function, so settings written
    // after it become part of the text.
    while (words >> word)
    {
        // The comparison stands first, so the number is taken from the stream only when the word
        // has matched. A later test therefore still finds the value of its own setting.
        if (word == "font-size" && (words >> spec.fontSize) && spec.fontSize >= 0 && spec.fontSize <= 500)
            continue;
        if (word == "character-size" && (words >> spec.characterSize) && spec.characterSize > 0.0f)
            continue;
        if (word == "anchor" && (words >> spec.anchor) && spec.anchor >= 0 && spec.anchor <= 8)
            continue;
        std::string color;
        if (word == "color" && (words >> color))
        {
            float channel[4];
            char comma[3];
            std::istringstream parts(color);
            // The colour is one word such as 1,0.5,0,1: four numbers with a comma after each of
            // the first three. Another separator is refused here and ends in the general error
            // below.
            if ((parts >> channel[0] >> comma[0] >> channel[1] >> comma[1] >> channel[2] >> comma[2] >> channel[3]) && comma[0] == ',' &&
                comma[1] == ',' && comma[2] == ',')
            {
                // The channels are read as fractions, with 1 for full strength, and converted to
                // bytes.
                spec.color = ColorRGBA32(ColorRGBAf(channel[0], channel[1], channel[2], channel[3]));
                continue;
            }
        }
        if (word == "text")
        {
            // Blanks in front of the text are dropped; those inside it stay.
            std::getline(words >> std::ws, spec.text);
            if (!spec.text.empty())
                return true;
            error = "\"text\" needs the text (the rest of the line)";
            return false;
        }
        error = "unknown or incomplete \"" + word + "\"";
        return false;
    }
    // Reached when the words run out, also for a statement without any settings.
    error = "no \"text\"";
    return false;
}

// "ASSEMBLY:NAMESPACE:CLASS" (the namespace may be empty), then the given
// number of further pieces.
bool ParseScriptClass(const std::string& text, size_t extra, DemoScriptClass& result, std::vector<std::string>& rest)
{
    // Cuts at every colon and keeps empty pieces. "Game.dll::Player:Start" gives "Game.dll", "",
    // "Player" and "Start"; with extra at 1 or more the first three fill the result and "Start"
    // goes to rest.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        pieces.push_back(text.substr(start, colon - start));
    // The piece behind the last colon, or the whole text when it has none.
    pieces.push_back(text.substr(start));
    // The size is tested first, which keeps the look at pieces 0 and 2 inside the vector. The
    // result is left untouched on failure.
    if (pieces.size() < 3 || pieces.size() > 3 + extra || pieces[0].empty() || pieces[2].empty())
        return false;
    result.assembly = pieces[0];
    result.nameSpace = pieces[1];
    result.className = pieces[2];
    rest.assign(pieces.begin() + 3, pieces.end());
    return true;
}

// Whether the object has one of the renderers a game object can hold only one of.
bool HasRenderer(const DemoObject& demo)
{
    // True for a mesh, a text mesh, a cloth, a particle system, a strip renderer or a GI
    // rectangle, for each of which the writer makes a renderer component on the object.
    return !demo.rendererMesh.empty() || demo.hasTextMesh || demo.clothSize > 0.0f || demo.hasParticleSystem || !demo.strips.billboard.empty() ||
           demo.strips.hasLine || demo.strips.hasTrail || demo.giQuad >= 0;
}

// The billboard, billboard-renderer, line-renderer and trail-renderer
// statements; false (with the message given) for a bad one.
bool ReadStripStatement(const std::string& statement, std::istringstream& words, DemoDescription& description, const std::string& where)
{
    // The first word is a path for "billboard", which describes an asset, and an object's name for
    // the other three statements, which put a renderer on that object.
    std::string name, error;
    if (!(words >> name))
        return Fail(where + statement + (statement == "billboard" ? " needs a path" : " needs an object"));
    if (statement == "billboard")
    {
        DemoBillboardAsset asset;
        asset.path = name;
        if (!ParseDemoBillboardAsset(words, asset, error))
            return Fail(where + error);
        // The writer turns the material's index straight into an identifier, so an unknown one has
        // to be stopped here.
        if (FindDescribed(description.materials, asset.material) < 0)
            return Fail(where + "billboard names a material not described before it");
        if (FindDescribed(description.billboards, asset.path) >= 0)
            return Fail(where + "billboard path \"" + asset.path + "\" is described twice");
        description.billboards.push_back(asset);
        return true;
    }
    DemoObject* owner = nullptr;
    for (DemoObject& demo : description.objects)
        if (demo.name == name)
            owner = &demo;
    if (owner == nullptr)
        return Fail(where + statement + " names an object not described before it");
    // Checked before any field of the object changes. The test covers strips of the other kinds
    // too, so a line and a trail cannot share one object.
    if (HasRenderer(*owner))
        return Fail(where + statement + ": the object has a renderer already");
    DemoStripRenderers& strips = owner->strips;
    if (statement == "billboard-renderer")
    {
        std::string extra;
        // Reading a further word must fail: anything behind the billboard's path is an error
        // rather than being passed over.
        if (!(words >> strips.billboard) || (words >> extra))
            return Fail(where + "billboard-renderer needs an object and a billboard path");
        if (FindDescribed(description.billboards, strips.billboard) < 0)
            return Fail(where + "billboard-renderer names a billboard not described before it");
        return true;
    }
    const bool line = statement == "line-renderer";
    // The parser fills the object's own record. The flag that makes the writer use the record is
    // set at the end, once the material is known to exist.
    if (line ? !ParseDemoLine(words, strips.line, error) : !ParseDemoTrail(words, strips.trail, error))
        return Fail(where + error);
    if (FindDescribed(description.materials, line ? strips.line.material : strips.trail.material) < 0)
        return Fail(where + statement + " names a material not described before it");
    (line ? strips.hasLine : strips.hasTrail) = true;
    return true;
}

// Reads the description one statement a line and stops at the first bad one. Names must be
// described above the statement that uses them, which lets WriteMainData make its objects in a
// single pass and turn indices into identifiers without further checks. It runs before StartEngine
// in the command, so it must manage without the engine's services.
bool ReadDescription(const std::string& path, DemoDescription& description)
{
    std::ifstream file(path);
    if (!file)
        return Fail("cannot read " + path);
    // Used as a set of the object names met so far. A statement that passes the count test can
    // rely on finding its object in description.objects.
    std::map<std::string, bool> names;
    std::string line;
    // Blank and comment lines are counted as well, so the position in a message matches what an
    // editor shows.
    for (int number = 1; std::getline(file, line); ++number)
    {
        std::string where = path + ":" + std::to_string(number) + ": ";
        // The mark is looked for anywhere in the line, before the line is split into words. A text
        // value therefore cannot contain a "#".
        size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string statement;
        // A line without any word, empty or left empty by its comment, is passed over.
        if (!(words >> statement))
            continue;
        if (statement == "company" || statement == "product")
        {
            std::string value;
            // The name is the rest of the line, so "product Vezod Demo" keeps the blank inside it.
            std::getline(words >> std::ws, value);
            if (value.empty())
                return Fail(where + statement + " needs a name");
            (statement == "company" ? description.company : description.product) = value;
        }
        else if (statement == "scene" || statement == "plugin")
        {
            // A single word, unlike the company and product names. Each statement adds one entry,
            // and the order of the statements is kept.
            std::string value;
            if (!(words >> value))
                return Fail(where + statement + " needs a name");
            (statement == "scene" ? description.scenes : description.plugins).push_back(value);
        }
        else if (statement == "graphics-apis")
        {
            // The build's graphics devices in the order the player tries them.
            std::string value;
            while (words >> value)
            {
                char* end = nullptr;
                // The number must take up the whole word, so "17x" is refused because parsing
                // stops at the "x". The upper limit keeps the value inside an int32_t for the cast
                // below.
                const long api = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != 0 || api < 0 || api > 0x7FFFFFFF)
                    return Fail(where + "graphics-apis needs device numbers, not \"" + value + "\"");
                description.graphicsAPIs.push_back(static_cast<int32_t>(api));
            }
            if (description.graphicsAPIs.empty())
                return Fail(where + "graphics-apis needs at least one device number");
        }
        else if (statement == "assembly")
        {
            std::string value;
            if (!(words >> value))
                return Fail(where + "assembly needs a file name");
            description.assemblies.push_back(value);
        }
        else if (statement == "initialize-on-load")
        {
            std::string value;
            DemoInitializeOnLoad method;
            std::vector<std::string> rest;
            // Up to two pieces may follow the class: rest[0] is the method and must not be empty,
            // and rest[1], when there is one, can only be "before". The tests run in that order,
            // so rest is not read beyond its end.
            if (!(words >> value) || !ParseScriptClass(value, 2, method.owner, rest) || rest.empty() || rest[0].empty() ||
                (rest.size() == 2 && rest[1] != "before"))
                return Fail(where + "initialize-on-load needs ASSEMBLY:NAMESPACE:CLASS:METHOD[:before]");
            method.method = rest[0];
            method.beforeScene = rest.size() == 2;
            description.initializeOnLoad.push_back(method);
        }
        else if (statement == "renderer")
        {
            std::string object;
            std::string meshPath;
            std::string materialPath;
            std::string extra;
            // Object and mesh are required and the material is optional. The fourth word is looked
            // for only after a third was found, and finding one is the error.
            if (!(words >> object >> meshPath) || (words >> materialPath && words >> extra))
                return Fail(where + "renderer needs an object and a mesh path, and takes at most a material path");
            if (FindDescribed(description.meshes, meshPath) < 0)
                return Fail(where + "renderer names a mesh not described before it");
            // The material may be a plain or a procedural one; the writer searches the two lists
            // in the same order.
            if (!materialPath.empty() && FindDescribed(description.materials, materialPath) < 0 &&
                FindDescribed(description.procedurals, materialPath) < 0)
                return Fail(where + "renderer names a material not described before it");
            bool found = false;
            // The object is changed in place. Its name is unique, so the loop alters one entry at
            // most, and found tells an unknown name apart from a success.
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (!demo.rendererMesh.empty() || demo.hasTextMesh)
                    return Fail(where + "the object \"" + object + "\" has a renderer already");
                demo.rendererMesh = meshPath;
                demo.rendererMaterial = materialPath;
                found = true;
            }
            if (!found)
                return Fail(where + "renderer names an object not described before it");
        }
        else if (statement == "box-collider" || statement == "sphere-collider" || statement == "capsule-collider")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + statement + " names an object not described before it");
            DemoCollider collider;
            // Decided before the settings are read, since the class determines which of them are
            // valid.
            collider.classID = statement == "box-collider" ? kBoxColliderClassID
                                                           : (statement == "sphere-collider" ? kSphereColliderClassID : kCapsuleColliderClassID);
            std::string word;
            // Settings may come in any order. One that belongs to another shape, such as a radius
            // on a box, matches no branch and ends in the refusal at the bottom.
            while (words >> word)
            {
                bool read = true;
                if (word == "center")
                    read = static_cast<bool>(words >> collider.center.x >> collider.center.y >> collider.center.z);
                else if (word == "size" && collider.classID == kBoxColliderClassID)
                    read = static_cast<bool>(words >> collider.size.x >> collider.size.y >> collider.size.z);
                else if (word == "radius" && collider.classID != kBoxColliderClassID)
                    read = static_cast<bool>(words >> collider.radius);
                else if (word == "height" && collider.classID == kCapsuleColliderClassID)
                    read = static_cast<bool>(words >> collider.height);
                else if (word == "direction" && collider.classID == kCapsuleColliderClassID)
                    read = static_cast<bool>(words >> collider.direction) && collider.direction >= 0 && collider.direction <= 2;
                else if (word == "trigger")
                    collider.trigger = true;
                else if (word == "material")
                    read = static_cast<bool>(words >> collider.material) && FindDescribed(description.physicMaterials, collider.material) >= 0;
                else
                    read = false;
                if (!read)
                    return Fail(where + statement + ": bad or unknown setting '" + word + "'");
            }
            // The collider is added only after the complete line was accepted. An object may have
            // several, and they are written in this order.
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    demo.colliders.push_back(collider);
            }
        }
        else if (statement == "character-controller")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "character-controller names an object not described before it");
            // Cannot stay null: the test above has confirmed that an object of this name is in the
            // list.
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            if (owner->hasController)
                return Fail(where + "the object has a CharacterController already");
            // Set before the settings are read. A bad setting after this ends the whole reading,
            // so a half-filled controller does not reach the writer.
            owner->hasController = true;
            std::string word;
            while (words >> word)
            {
                bool read = true;
                if (word == "radius")
                    read = static_cast<bool>(words >> owner->controllerRadius);
                else if (word == "height")
                    read = static_cast<bool>(words >> owner->controllerHeight);
                else
                    read = false;
                if (!read)
                    return Fail(where + "character-controller: bad or unknown setting '" + word + "'");
            }
        }
        else if (statement == "physic-material")
        {
            DemoPhysicMaterial material;
            // The four values are required and stand in a fixed order: path, dynamic friction,
            // static friction, bounciness. Only the combine modes are optional.
            if (!(words >> material.path >> material.dynamicFriction >> material.staticFriction >> material.bounciness))
                return Fail(where + "physic-material needs a path, two frictions and a bounciness");
            if (FindDescribed(description.physicMaterials, material.path) >= 0)
                return Fail(where + "the physics material is described already");
            std::string word;
            while (words >> word)
            {
                bool read = true;
                if (word == "friction-combine")
                    read = static_cast<bool>(words >> material.frictionCombine);
                else if (word == "bounce-combine")
                    read = static_cast<bool>(words >> material.bounceCombine);
                else
                    read = false;
                if (!read)
                    return Fail(where + "physic-material: bad or unknown setting '" + word + "'");
            }
            description.physicMaterials.push_back(material);
        }
        else if (statement == "wheel-collider")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "wheel-collider names an object not described before it");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            if (owner->hasWheel)
                return Fail(where + "the object has a WheelCollider already");
            owner->hasWheel = true;
            // The settings go straight into the object's record, so those left out keep the
            // defaults of DemoWheel.
            DemoWheel& wheel = owner->wheel;
            std::string word;
            while (words >> word)
            {
                bool read = true;
                if (word == "radius")
                    read = static_cast<bool>(words >> wheel.radius);
                else if (word == "suspension-distance")
                    read = static_cast<bool>(words >> wheel.suspensionDistance);
                else if (word == "center")
                    read = static_cast<bool>(words >> wheel.center.x >> wheel.center.y >> wheel.center.z);
                else
                    read = false;
                if (!read)
                    return Fail(where + "wheel-collider: bad or unknown setting '" + word + "'");
            }
        }
        else if (statement == "cloth")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "cloth names an object not described before it");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            // A cloth takes three identifiers of its object, for its mesh, its renderer and
            // itself, which is why the object must have a "locals" range. The size doubles as the
            // sign that a cloth is already there.
            if (owner->clothSize > 0.0f || owner->firstLocal == 0 || !owner->rendererMesh.empty())
                return Fail(where + "cloth needs an object with a local range of its own and no other renderer or cloth");
            // The side when no size is given. It also marks the object as having a cloth, because
            // the writer tests for a size above 0.
            owner->clothSize = 1.0f;
            std::string word;
            while (words >> word)
            {
                bool read = true;
                if (word == "size")
                    read = static_cast<bool>(words >> owner->clothSize) && owner->clothSize > 0.0f;
                else if (word == "material")
                    read = static_cast<bool>(words >> owner->clothMaterial) && FindDescribed(description.materials, owner->clothMaterial) >= 0;
                else
                    read = false;
                if (!read)
                    return Fail(where + "cloth: bad or unknown setting '" + word + "'");
            }
        }
        else if (statement == "rigidbody2d")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "rigidbody2d names an object not described before it");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            if (owner->hasBody2D)
                return Fail(where + "the object has a Rigidbody2D already");
            // From here on the object counts as having a 2D body, which is what a later joint
            // statement looks for when it names this object as its connected one.
            owner->hasBody2D = true;
            std::string word;
            while (words >> word)
            {
                bool read = true;
                if (word == "mass")
                    read = static_cast<bool>(words >> owner->body2D.mass);
                else if (word == "gravity-scale")
                    read = static_cast<bool>(words >> owner->body2D.gravityScale);
                else if (word == "kinematic")
                    owner->body2D.isKinematic = true;
                else
                    read = false;
                if (!read)
                    return Fail(where + "rigidbody2d: bad or unknown setting '" + word + "'");
            }
        }
        else if (statement == "box-collider2d" || statement == "circle-collider2d" || statement == "polygon-collider2d" || statement == "edge-collider2d")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + statement + " names an object not described before it");
            DemoCollider2D collider;
            // The last choice covers both the polygon and the edge statement; the next step sets
            // the edge collider apart.
            collider.classID = statement == "box-collider2d" ? kBoxCollider2DClassID
                                                             : (statement == "circle-collider2d" ? kCircleCollider2DClassID : kPolygonCollider2DClassID);
            if (statement == "edge-collider2d")
                collider.classID = kEdgeCollider2DClassID;
            std::string word;
            while (words >> word)
            {
                bool read = true;
                if (word == "offset")
                    read = static_cast<bool>(words >> collider.offset.x >> collider.offset.y);
                else if (word == "size" && collider.classID == kBoxCollider2DClassID)
                    read = static_cast<bool>(words >> collider.size.x >> collider.size.y);
                else if (word == "radius" && collider.classID == kCircleCollider2DClassID)
                    read = static_cast<bool>(words >> collider.radius);
                else if (word == "points" && (collider.classID == kPolygonCollider2DClassID || collider.classID == kEdgeCollider2DClassID))
                {
                    // A count comes first and then that many pairs: "points 3 0 0 1 0 0 1" is a
                    // triangle. An edge collider may have as few as 2 points, a polygon needs 3.
                    int count = 0;
                    read = static_cast<bool>(words >> count) && count >= (collider.classID == kEdgeCollider2DClassID ? 2 : 3) && count <= 1000;
                    // The loop also ends when a pair cannot be read, so a count larger than the
                    // pairs given is reported as a bad setting.
                    for (int i = 0; read && i < count; ++i)
                    {
                        Vector2f point;
                        read = static_cast<bool>(words >> point.x >> point.y);
                        collider.points.push_back(point);
                    }
                }
                else if (word == "trigger")
                    collider.trigger = true;
                else
                    read = false;
                if (!read)
                    return Fail(where + statement + ": bad or unknown setting '" + word + "'");
            }
            // Added after the whole statement was accepted, like the 3D colliders.
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    demo.colliders2D.push_back(collider);
            }
        }
        else if (statement == "hinge-joint2d" || statement == "wheel-joint2d" || statement == "constant-force2d")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + statement + " names an object not described before it");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            // The three statements share the search for their object. A constant force is a single
            // record of the object, while joints are collected in a list.
            if (statement == "constant-force2d")
            {
                if (owner->hasConstantForce2D)
                    return Fail(where + "the object has a ConstantForce2D already");
                owner->hasConstantForce2D = true;
                for (std::string word; words >> word;)
                {
                    bool read = true;
                    DemoConstantForce2D& force = owner->constantForce2D;
                    if (word == "force")
                        read = static_cast<bool>(words >> force.force.x >> force.force.y);
                    else if (word == "relative-force")
                        read = static_cast<bool>(words >> force.relativeForce.x >> force.relativeForce.y);
                    else if (word == "torque")
                        read = static_cast<bool>(words >> force.torque);
                    else
                        read = false;
                    if (!read)
                        return Fail(where + "constant-force2d: bad or unknown setting '" + word + "'");
                }
            }
            else
            {
                DemoJoint2D joint;
                // Known before the settings are read, because "limits" is valid for a hinge alone.
                joint.classID = statement == "hinge-joint2d" ? kHingeJoint2DClassID : kWheelJoint2DClassID;
                for (std::string word; words >> word;)
                {
                    // The motor and the limits branch set their flag inside the condition, behind
                    // the numbers, so the flag turns true only when both numbers were read.
                    bool read = true;
                    if (word == "anchor")
                        read = static_cast<bool>(words >> joint.anchor.x >> joint.anchor.y);
                    else if (word == "connected-anchor")
                        read = static_cast<bool>(words >> joint.connectedAnchor.x >> joint.connectedAnchor.y);
                    else if (word == "connected")
                    {
                        // The connected body is made before the joint that names it.
                        read = static_cast<bool>(words >> joint.connected);
                        // The search stops at the joint's own object. An object further down, or
                        // the object itself, therefore does not count, and neither does an earlier
                        // one without a 2D body.
                        bool before = false;
                        for (const DemoObject& demo : description.objects)
                        {
                            if (&demo == owner)
                                break;
                            before = before || (demo.name == joint.connected && demo.hasBody2D);
                        }
                        if (read && !before)
                            return Fail(where + statement + ": the connected object needs a rigidbody2d and must be described before");
                    }
                    else if (word == "motor")
                        read = static_cast<bool>(words >> joint.motorSpeed >> joint.motorForce) && (joint.useMotor = true);
                    else if (word == "limits" && joint.classID == kHingeJoint2DClassID)
                        read = static_cast<bool>(words >> joint.limits.x >> joint.limits.y) && (joint.useLimits = true);
                    else
                        read = false;
                    if (!read)
                        return Fail(where + statement + ": bad or unknown setting '" + word + "'");
                }
                // Tested at the end because "connected" may stand anywhere among the settings. A
                // hinge may leave it out and is then held to the world.
                if (joint.classID == kWheelJoint2DClassID && joint.connected.empty())
                    return Fail(where + "wheel-joint2d: a wheel needs a connected object");
                owner->joints2D.push_back(joint);
            }
        }
        else if (statement == "rigidbody")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "rigidbody names an object not described before it");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            if (owner->hasBody)
                return Fail(where + "the object has a Rigidbody already");
            owner->hasBody = true;
            // The settings go into the object's own body record; what the statement leaves out
            // keeps the defaults of DemoBody.
            DemoBody& body = owner->body;
            std::string word;
            while (words >> word)
            {
                bool read = true;
                if (word == "mass")
                    read = static_cast<bool>(words >> body.mass);
                else if (word == "drag")
                    read = static_cast<bool>(words >> body.drag);
                else if (word == "angular-drag")
                    read = static_cast<bool>(words >> body.angularDrag);
                else if (word == "no-gravity")
                    body.useGravity = false;
                else if (word == "kinematic")
                    body.isKinematic = true;
                else if (word == "interpolate")
                    read = static_cast<bool>(words >> body.interpolate) && body.interpolate >= 0 && body.interpolate <= 2;
                else if (word == "constraints")
                    read = static_cast<bool>(words >> body.constraints);
                else if (word == "detection")
                    read = static_cast<bool>(words >> body.collisionDetection) && body.collisionDetection >= 0 && body.collisionDetection <= 2;
                else
                    read = false;
                if (!read)
                    return Fail(where + "rigidbody: bad or unknown setting '" + word + "'");
            }
        }
        else if (statement == "joint")
        {
            std::string object, kind;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "joint names an object not described before it");
            // The kind is a required word of its own, before the optional settings.
            if (!(words >> kind) || (kind != "hinge" && kind != "fixed"))
                return Fail(where + "joint: the kind is hinge or fixed");
            DemoJoint joint;
            joint.classID = kind == "hinge" ? kHingeJointClassID : kFixedJointClassID;
            std::string word;
            while (words >> word)
            {
                bool read = true;
                if (word == "axis")
                    read = static_cast<bool>(words >> joint.axis.x >> joint.axis.y >> joint.axis.z);
                else if (word == "anchor")
                    read = static_cast<bool>(words >> joint.anchor.x >> joint.anchor.y >> joint.anchor.z);
                else if (word == "break-force")
                    read = static_cast<bool>(words >> joint.breakForce) && joint.breakForce >= 0.0f;
                else
                    read = false;
                if (!read)
                    return Fail(where + "joint: bad or unknown setting '" + word + "'");
            }
            // The checks of the settings are finished by now, so what remains is to find the
            // object and see that it has a body for the joint to hold.
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                {
                    if (!demo.hasBody)
                        return Fail(where + "joint: the object has no Rigidbody described before it");
                    demo.joints.push_back(joint);
                }
            }
        }
        else if (statement == "script")
        {
            std::string object;
            std::string value;
            DemoScriptClass script;
            std::vector<std::string> rest;
            // Called with no extra pieces, so a fourth one behind the class is refused. The rest
            // list stays empty and is not looked at.
            if (!(words >> object >> value) || !ParseScriptClass(value, 0, script, rest))
                return Fail(where + "script needs an object and ASSEMBLY:NAMESPACE:CLASS");
            if (!names.count(object))
                return Fail(where + "script names an object not described before it");
            std::string flag;
            bool enabled = true;
            // The flag is the optional third word; without it the component is stored enabled.
            if (words >> flag)
            {
                if (flag != "disabled")
                    return Fail(where + "unknown \"" + flag + "\" after the script's class (only \"disabled\")");
                enabled = false;
            }
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                {
                    demo.scripts.push_back(script);
                    // The three lists grow together, so that one index selects a script, its
                    // stored fields and its enabled flag. The writer depends on their equal
                    // length.
                    demo.scriptFields.emplace_back();
                    demo.scriptEnabled.push_back(enabled);
                }
            }
        }
        else if (statement == "field")
        {
            std::string object, name, kind, value;
            if (!(words >> object >> name >> kind))
                return Fail(where + "field needs an object, a name, a kind and a value");
            // The value is the rest of the line, as a text field may contain blanks. What it must
            // look like depends on the kind and is decided by ParseScriptFieldValue.
            std::getline(words >> std::ws, value);
            ScriptFieldValue field;
            std::string error;
            if (!ParseScriptFieldValue(name, kind, value, field, error))
                return Fail(where + error);
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            if (owner == nullptr || owner->scripts.empty())
                return Fail(where + "field names an object without a script before it");
            // A field belongs to the script added last to that object. Field statements therefore
            // stand after their script and before the next script of the same object.
            owner->scriptFields.back().push_back(field);
        }
        else if (statement == "resource")
        {
            DemoResource resource;
            std::string kind;
            // The kind is a fixed word: "text" is the one accepted.
            if (!(words >> resource.path >> kind) || kind != "text")
                return Fail(where + "resource needs a path, the kind text and a text");
            std::getline(words >> std::ws, resource.text);
            if (resource.text.empty())
                return Fail(where + "resource needs a path, the kind text and a text");
            // Paths are found without regard to ASCII case: two that differ
            // only there would be one key of the catalogue.
            for (const DemoResource& other : description.resources)
            {
                if (ToLower(other.path) == ToLower(resource.path))
                    return Fail(where + "resource path \"" + resource.path + "\" is described twice");
            }
            description.resources.push_back(resource);
        }
        else if (statement == "texture")
        {
            DemoTexture texture;
            std::string className, source, option, error;
            if (!(words >> texture.path >> className >> source))
                return Fail(where + "texture needs a path, a texture class and a source");
            // The parser takes one text with colons, so the words are joined: "texture art/Wall
            // Texture2D checker 64 mipmaps" becomes "Texture2D:Wall:checker:64:mipmaps". The same
            // options are also collected with blanks, the form the demo picture parser is given.
            std::string spec = className + ":" + GetLastPathNameComponent(texture.path) + ":" + source, options;
            while (words >> option)
            {
                spec += ":" + option;
                options += " " + option;
            }
            // The source word decides between the two parsers. Both fill the same record and leave
            // their reason in error.
            if (IsDemoPictureSource(source) ? !ParseDemoPictureSpec(className, texture.path, options, texture.spec, error)
                                            : !ParseTextureSpec(spec, texture.spec, error))
                return Fail(where + error);
            // The comparison ignores case, because the catalogue would treat two such paths as one
            // key.
            for (const DemoTexture& other : description.textures)
            {
                if (ToLower(other.path) == ToLower(texture.path))
                    return Fail(where + "texture path \"" + texture.path + "\" is described twice");
            }
            description.textures.push_back(texture);
        }
        else if (statement == "mesh")
        {
            DemoMesh mesh;
            std::string shape, size, extra, error;
            if (!(words >> mesh.path >> shape))
                return Fail(where + "mesh needs a path and a shape");
            // The words are joined for the parser: "mesh shapes/Ball sphere 2" becomes
            // "Ball:sphere:2". Without a size the third piece is left away.
            std::string spec = GetLastPathNameComponent(mesh.path) + ":" + shape;
            if (words >> size)
                spec += ":" + size;
            if (words >> extra)
                return Fail(where + "mesh takes a path, a shape and at most a size");
            if (!ParseMeshSpec(spec, mesh.spec, error))
                return Fail(where + error);
            for (const DemoMesh& other : description.meshes)
            {
                if (ToLower(other.path) == ToLower(mesh.path))
                    return Fail(where + "mesh path \"" + mesh.path + "\" is described twice");
            }
            description.meshes.push_back(mesh);
        }
        else if (statement == "shader")
        {
            DemoShader shader;
            std::string file, extra, error;
            if (!(words >> shader.path >> file))
                return Fail(where + "shader needs a path and a shader file");
            if (words >> extra)
            {
                // The word read first must be "dependency", a path must follow it, and nothing may
                // come after that. The last read reuses extra, whose former content has already
                // been tested.
                if (extra != "dependency" || !(words >> shader.dependencyPath) || (words >> extra))
                    return Fail(where + "shader takes only \"dependency <shader path>\" after its file");
                // The dependency has to be an earlier shader, so a shader cannot depend on itself
                // and two shaders cannot depend on each other. The writer needs its index for the
                // reference.
                if (FindDescribed(description.shaders, shader.dependencyPath) < 0)
                    return Fail(where + "shader dependency names a shader not described before it");
            }
            // The file is looked for beside the description, not in the current folder.
            if (!ReadShaderFile(AppendPathName(DeleteLastPathNameComponent(path), file), shader.text, error))
                return Fail(where + error);
            for (const DemoShader& other : description.shaders)
            {
                if (ToLower(other.path) == ToLower(shader.path))
                    return Fail(where + "shader path \"" + shader.path + "\" is described twice");
            }
            description.shaders.push_back(shader);
        }
        else if (statement == "material")
        {
            DemoMaterial material;
            std::string error;
            if (!(words >> material.path >> material.shaderPath))
                return Fail(where + "material needs a path and a shader path");
            if (FindDescribed(description.shaders, material.shaderPath) < 0)
                return Fail(where + "material names a shader not described before it");
            // The settings are handed over as a list of words, and the parser decides which of
            // them belong together.
            std::vector<std::string> settings;
            for (std::string word; words >> word;)
                settings.push_back(word);
            if (!ParseMaterialSettings(settings, material.spec, error))
                return Fail(where + "material: " + error);
            // A texture property may be fed by a still texture or by a movie. The source is a path
            // here and becomes an instance ID when the material is written.
            for (const MaterialSpec::TextureEntry& texture : material.spec.textures)
                if (FindDescribed(description.textures, texture.source) < 0 && FindDescribed(description.movies, texture.source) < 0)
                    return Fail(where + "material names a texture not described before it: " + texture.source);
            if (FindDescribed(description.materials, material.path) >= 0)
                return Fail(where + "material path \"" + material.path + "\" is described twice");
            // Set after parsing, so the name comes from the path whatever the settings contain.
            material.spec.name = GetLastPathNameComponent(material.path);
            description.materials.push_back(material);
        }
        else if (statement == "procedural")
        {
            DemoProcedural procedural;
            if (!(words >> procedural.path >> procedural.shaderPath))
                return Fail(where + "procedural needs a path and a shader path");
            if (FindDescribed(description.shaders, procedural.shaderPath) < 0)
                return Fail(where + "procedural names a shader not described before it");
            // Plain and procedural materials share one set of paths, because a renderer looks its
            // material up in both lists.
            if (FindDescribed(description.materials, procedural.path) >= 0 || FindDescribed(description.procedurals, procedural.path) >= 0)
                return Fail(where + "procedural path \"" + procedural.path + "\" is described twice");
            for (std::string word; words >> word;)
            {
                // An unknown word returns at once with a message of its own. This flag therefore
                // reports only a known setting with a bad value.
                bool read = true;
                if (word == "behaviour")
                    read = (words >> procedural.behavior) && procedural.behavior >= 0 && procedural.behavior <= 5;
                else if (word == "readable")
                    procedural.readable = true;
                else if (word == "size")
                    read = (words >> procedural.sizeExponent) && procedural.sizeExponent >= 0 && procedural.sizeExponent <= 12;
                else if (word == "seed")
                    read = static_cast<bool>(words >> procedural.seed);
                else if (word == "tint")
                    read = static_cast<bool>(words >> procedural.tint[0] >> procedural.tint[1] >> procedural.tint[2] >> procedural.tint[3]);
                else if (word == "output")
                {
                    std::string property, output;
                    read = (words >> property >> output) && (output == "diffuse" || output == "normal");
                    // Outputs are collected in the order given; their position decides the
                    // identifier of the procedural texture made for each.
                    procedural.outputs.push_back({property, output});
                }
                else
                    return Fail(where + "procedural: unknown setting \"" + word + "\" (behaviour, readable, size, seed, tint or output)");
                if (!read)
                    return Fail(where + "procedural: " + word + " needs " +
                                (word == "behaviour" ? "0 to 5" : word == "size" ? "an exponent of 0 to 12" : word == "output" ? "a property and diffuse or normal" : "numbers"));
            }
            // A procedural material owns ten identifiers. The archive and the material take two,
            // which leaves room for eight textures.
            if (procedural.outputs.empty() || procedural.outputs.size() > 8)
                return Fail(where + "procedural needs one to eight outputs");
            description.procedurals.push_back(procedural);
        }
        else if (statement == "sky")
        {
            std::string file, extra, error;
            if (!(words >> file) || (words >> extra))
                return Fail(where + "sky needs a shader file");
            // The text itself serves as the sign that a sky was described.
            if (!description.skyShaderText.empty())
                return Fail(where + "sky is described twice");
            if (!ReadShaderFile(AppendPathName(DeleteLastPathNameComponent(path), file), description.skyShaderText, error))
                return Fail(where + error);
        }
        else if (statement == "reflection-probe")
        {
            DemoReflectionProbe probe;
            std::string word;
            // The position is required and comes with its keyword. The object's name is not
            // entered in names, so other statements cannot refer to the probe's game object.
            if (!(words >> probe.object >> word >> probe.position.x >> probe.position.y >> probe.position.z) || word != "position")
                return Fail(where + "reflection-probe needs a name and position <x> <y> <z>");
            std::string key;
            while (words >> key)
            {
                // Any failure, an unknown key or a value out of range, leads to the same message,
                // which lists the three settings and their limits.
                bool ok = true;
                if (key == "resolution")
                    ok = static_cast<bool>(words >> probe.resolution) && probe.resolution >= 2 && probe.resolution <= 2048;
                else if (key == "slicing")
                    ok = static_cast<bool>(words >> probe.slicing) && probe.slicing >= 0 && probe.slicing <= 2;
                else if (key == "size")
                    ok = static_cast<bool>(words >> probe.size.x >> probe.size.y >> probe.size.z);
                else
                    ok = false;
                if (!ok)
                    return Fail(where + "reflection-probe takes resolution <2-2048>, slicing <0-2> and size <x> <y> <z> after its position");
            }
            description.reflectionProbes.push_back(probe);
        }
        else if (statement == "lod-group")
        {
            DemoLODGroup group;
            std::string error;
            if (!(words >> group.object) || !names.count(group.object))
                return Fail(where + "lod-group names an object not described before it");
            // The names are compared exactly, as the object's name was already matched exactly
            // above.
            for (const DemoLODGroup& other : description.lodGroups)
                if (other.object == group.object)
                    return Fail(where + "the object has an LOD group already");
            // Tells the parser whether an object has something a level can draw. Meshes and
            // billboards count, the two kinds of renderer the writer records by name for the
            // groups.
            const auto hasRenderer = [&](const std::string& name) {
                for (const DemoObject& demo : description.objects)
                    if (demo.name == name)
                        return !demo.rendererMesh.empty() || !demo.strips.billboard.empty();
                return false;
            };
            if (!ParseDemoLODGroup(words, hasRenderer, group, error))
                return Fail(where + error);
            description.lodGroups.push_back(group);
        }
        else if (statement == "terrain")
        {
            std::string object, word, extra;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "terrain names an object not described before it");
            // The settings are gathered in locals and copied to the object at the end, after the
            // whole statement has been accepted.
            std::string prefab, lodTree;
            std::vector<Vector2f> lodSpots;
            float pixelError = 5.0f, splatDistance = 1000.0f;
            // Whether an object has an LOD group by now. The group's own statement must stand
            // above the terrain's.
            const auto hasLODGroup = [&](const std::string& name) {
                return std::any_of(description.lodGroups.begin(), description.lodGroups.end(),
                                   [&](const DemoLODGroup& group) { return group.object == name; });
            };
            while (words >> word)
            {
                bool ok;
                if (word == "tree")
                    ok = (words >> prefab) && names.count(prefab);
                else if (word == "lod-tree")
                    ok = (words >> lodTree) && hasLODGroup(lodTree);
                else if (word == "at")
                {
                    Vector2f spot;
                    // A spot is refused until "lod-tree" has been read. The coordinates are
                    // fractions of the terrain, so 0.5 0.5 is its middle.
                    ok = !lodTree.empty() && (words >> spot.x >> spot.y) && spot.x >= 0.0f && spot.x <= 1.0f && spot.y >= 0.0f && spot.y <= 1.0f;
                    lodSpots.push_back(spot);
                }
                else if (word == "pixel-error")
                    ok = (words >> pixelError) && pixelError > 0.0f;
                else if (word == "splat-distance")
                    ok = (words >> splatDistance) && splatDistance >= 0.0f;
                else
                    ok = false;
                if (!ok)
                    return Fail(where + "terrain takes \"tree <object described before it>\", \"pixel-error <e>\" (above 0), "
                                        "\"splat-distance <d>\" and \"lod-tree <object with an LOD group described before it>\" followed "
                                        "by \"at <u> <v>\" (0 to 1) for each of its trees");
            }
            // A tree prototype without any spot would add nothing to the picture, so the statement
            // is treated as incomplete.
            if (!lodTree.empty() && lodSpots.empty())
                return Fail(where + "terrain: \"lod-tree\" needs at least one \"at <u> <v>\"");
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (demo.hasTerrain)
                    return Fail(where + "the object has a terrain already");
                demo.hasTerrain = true;
                demo.terrainTreePrefab = prefab;
                demo.terrainPixelError = pixelError;
                demo.terrainSplatDistance = splatDistance;
                demo.terrainLODTree = lodTree;
                demo.terrainLODTreeSpots = lodSpots;
            }
        }
        else if (statement == "navmesh-floor")
        {
            std::string extra;
            // The comparison is written as "not above 0", so the size must prove itself positive
            // rather than merely not be negative.
            if (!(words >> description.navMeshFloorSize >> description.navMeshFloorHeight) || (words >> extra) ||
                !(description.navMeshFloorSize > 0.0f))
                return Fail(where + "navmesh-floor needs the floor's side (above 0) and its height");
            if (description.navMeshFloor)
                return Fail(where + "navmesh-floor is described twice");
            description.navMeshFloor = true;
        }
        else if (statement == "gi-system")
        {
            DemoGISystem system;
            std::string error;
            if (!ParseDemoGISystem(words, system, error))
                return Fail(where + error);
            // The name is the key by which rectangles choose their system, so it must be unique.
            for (const DemoGISystem& other : description.giSystems)
                if (other.name == system.name)
                    return Fail(where + "gi-system " + system.name + " is described twice");
            description.giSystems.push_back(system);
        }
        else if (statement == "gi-quad")
        {
            DemoGIQuad quad;
            std::string error;
            if (!ParseDemoGIQuad(words, quad, error))
                return Fail(where + error);
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
                if (demo.name == quad.object)
                    owner = &demo;
            if (owner == nullptr)
                return Fail(where + "gi-quad names an object not described before it");
            if (HasRenderer(*owner))
                return Fail(where + "gi-quad: the object has a renderer already");
            // The GI step receives the object's own position and nothing else of its transform. A
            // parent or a rotation would put the drawn rectangle in a place other than the one
            // computed.
            if (!owner->parent.empty() || owner->rotation.x != 0.0f || owner->rotation.y != 0.0f || owner->rotation.z != 0.0f)
                return Fail(where + "gi-quad: the object must have no parent and no rotation (its rectangle is given in its space)");
            bool known = false;
            for (const DemoGISystem& system : description.giSystems)
                known = known || system.name == quad.system;
            if (!known)
                return Fail(where + "gi-quad names a gi-system not described before it");
            if (FindDescribed(description.materials, quad.material) < 0)
                return Fail(where + "gi-quad names a material not described before it");
            // The index is taken before the rectangle is added, so the first one gets 0 and -1
            // remains free for "none".
            owner->giQuad = static_cast<int>(description.giQuads.size());
            description.giQuads.push_back(quad);
        }
        else if (statement == "navmesh-area")
        {
            std::array<float, 5> area;
            std::string extra;
            // The corners must be in rising order along both axes; equal values are refused too,
            // as they would leave no area.
            if (!(words >> area[0] >> area[1] >> area[2] >> area[3] >> area[4]) || (words >> extra) || !(area[2] > area[0]) ||
                !(area[3] > area[1]))
                return Fail(where + "navmesh-area needs the rectangle's corners <x0> <z0> <x1> <z1> (x1 above x0, z1 above z0) and its height");
            description.navMeshAreas.push_back(area);
        }
        else if (statement == "nav-agent" || statement == "nav-obstacle" || statement == "offmesh-link")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + statement + " names an object not described before it");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
                if (demo.name == object)
                    owner = &demo;
            // Refers to the flag of whichever component the statement describes, so that the three
            // statements share the test and the setting of it.
            bool& has = statement == "nav-agent" ? owner->hasNavAgent : statement == "nav-obstacle" ? owner->hasNavObstacle : owner->hasOffMeshLink;
            if (has)
                return Fail(where + "the object has a " + statement + " already");
            has = true;
            // The three references cost nothing when unused; the branch of the statement decides
            // which record is filled.
            DemoNavAgent& agent = owner->navAgent;
            DemoNavObstacle& obstacle = owner->navObstacle;
            DemoOffMeshLink& link = owner->offMeshLink;
            // The link's ends: objects described before the link's own.
            const auto describedBefore = [&](const std::string& name) {
                // Walks the objects up to the link's own. A name met on the way lies before it;
                // reaching the own object first means that the name is the object itself or comes
                // later.
                for (const DemoObject& demo : description.objects)
                {
                    if (demo.name == object)
                        return false;
                    if (demo.name == name)
                        return true;
                }
                return false;
            };
            for (std::string word; words >> word;)
            {
                bool read = true;
                if (statement == "nav-agent")
                {
                    // Numbers without a limit are taken as they are. The priority and the
                    // avoidance type are the two whose range is checked.
                    if (word == "radius")
                        read = static_cast<bool>(words >> agent.radius);
                    else if (word == "height")
                        read = static_cast<bool>(words >> agent.height);
                    else if (word == "speed")
                        read = static_cast<bool>(words >> agent.speed);
                    else if (word == "acceleration")
                        read = static_cast<bool>(words >> agent.acceleration);
                    else if (word == "angular-speed")
                        read = static_cast<bool>(words >> agent.angularSpeed);
                    else if (word == "stopping-distance")
                        read = static_cast<bool>(words >> agent.stoppingDistance);
                    else if (word == "base-offset")
                        read = static_cast<bool>(words >> agent.baseOffset);
                    else if (word == "priority")
                        read = (words >> agent.priority) && agent.priority >= 0 && agent.priority <= 99;
                    else if (word == "avoidance")
                        read = (words >> agent.avoidance) && agent.avoidance >= 0 && agent.avoidance <= 4;
                    else if (word == "no-auto-traverse")
                        agent.autoTraverse = false;
                    else if (word == "no-braking")
                        agent.autoBraking = false;
                    else
                        read = false;
                }
                else if (statement == "nav-obstacle")
                {
                    // The last of the two words wins when both are given, and without either the
                    // obstacle is a box.
                    if (word == "box" || word == "capsule")
                        obstacle.box = word == "box";
                    else if (word == "size")
                        read = (words >> obstacle.size.x >> obstacle.size.y >> obstacle.size.z) && obstacle.size.x > 0.0f &&
                               obstacle.size.y > 0.0f && obstacle.size.z > 0.0f;
                    else if (word == "center")
                        read = static_cast<bool>(words >> obstacle.center.x >> obstacle.center.y >> obstacle.center.z);
                    else if (word == "carve")
                        obstacle.carve = true;
                    else if (word == "carve-moving")
                        obstacle.carveOnlyStationary = false;
                    else if (word == "move-threshold")
                        read = (words >> obstacle.moveThreshold) && obstacle.moveThreshold >= 0.0f;
                    else if (word == "time-to-stationary")
                        read = (words >> obstacle.timeToStationary) && obstacle.timeToStationary >= 0.0f;
                    else
                        read = false;
                }
                else
                {
                    if (word == "start" || word == "end")
                    {
                        std::string& end = word == "start" ? link.start : link.end;
                        // Read directly into the link's field, then checked. The failure returns
                        // here with a message of its own instead of the general one below.
                        read = (words >> end) && describedBefore(end);
                        if (!read)
                            return Fail(where + "offmesh-link: its " + word + " must be an object described before the link's");
                    }
                    else if (word == "one-way")
                        link.biDirectional = false;
                    else if (word == "cost")
                        read = static_cast<bool>(words >> link.costOverride);
                    else if (word == "area")
                        read = (words >> link.area) && link.area >= 0 && link.area <= 31;
                    else if (word == "auto-update")
                        link.autoUpdatePositions = true;
                    else if (word == "inactive")
                        link.activated = false;
                    else
                        read = false;
                }
                if (!read)
                    return Fail(where + statement + ": bad or unknown setting '" + word + "'");
            }
            // Both ends are needed, and they may come in any order among the settings, so their
            // presence is tested once the line is used up.
            if (statement == "offmesh-link" && (link.start.empty() || link.end.empty()))
                return Fail(where + "offmesh-link needs its start and end objects");
        }
        else if (statement == "gi-settings")
        {
            std::string extra;
            // The two values are required and nothing may follow them.
            if (!(words >> description.indirectScale >> description.updateThreshold) || (words >> extra))
                return Fail(where + "gi-settings needs two numbers: the indirect scale and the update threshold");
            if (description.giSettings)
                return Fail(where + "gi-settings is described twice");
            description.giSettings = true;
        }
        else if (statement == "light")
        {
            std::string object, spec, extra, error;
            if (!(words >> object >> spec) || (words >> extra))
                return Fail(where + "light needs an object and a light (TYPE[:KEY=VALUE]...)");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            if (owner == nullptr)
                return Fail(where + "light names an object not described before it");
            if (owner->hasLight)
                return Fail(where + "the object has a Light already");
            // Filled in place, with the flag set only afterwards. The object is left alone by the
            // writer until hasLight is true.
            if (!ParseLightSpec(spec, owner->light, error))
                return Fail(where + error);
            owner->hasLight = true;
        }
        else if (statement == "text-mesh")
        {
            std::string object, error;
            DemoObject* owner = nullptr;
            // A missing name and an unknown one both leave the owner null, so the one message
            // below covers the two cases.
            if (words >> object)
                for (DemoObject& demo : description.objects)
                    if (demo.name == object)
                        owner = &demo;
            if (owner == nullptr)
                return Fail(where + "text-mesh names an object not described before it");
            if (owner->hasTextMesh || !owner->rendererMesh.empty() || owner->clothSize > 0.0f)
                return Fail(where + "text-mesh: the object has a text mesh or a renderer already");
            // The text is required: the parser succeeds only by way of its "text" word.
            if (!ParseTextMeshSettings(words, owner->textMesh, error))
                return Fail(where + "text-mesh: " + error);
            owner->hasTextMesh = true;
        }
        else if (statement == "billboard" || statement == "billboard-renderer" || statement == "line-renderer" || statement == "trail-renderer")
        {
            // ReadStripStatement has already reported its reason, so only the failure is passed
            // on; a second Fail would print another message.
            if (!ReadStripStatement(statement, words, description, where))
                return false;
        }
        else if (statement == "camera")
        {
            // The "-" is what the camera parser receives when no settings follow, because a read
            // that finds no word leaves the string as it was.
            std::string object, spec = "-", extra, error;
            if (!(words >> object) || ((words >> spec) && (words >> extra)))
                return Fail(where + "camera needs an object and optionally settings (KEY=VALUE[:KEY=VALUE]...)");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            if (owner == nullptr)
                return Fail(where + "camera names an object not described before it");
            if (owner->hasCamera)
                return Fail(where + "the object has a Camera already");
            if (!ParseCameraSpec(spec, owner->camera, error))
                return Fail(where + error);
            owner->hasCamera = true;
        }
        else if (statement == "fog" || statement == "ambient")
        {
            std::string rest, error;
            std::getline(words >> std::ws, rest);
            // Refers to the fog or the ambient flag of the render settings, which also decide in
            // WriteMainData whether render settings are stored at all.
            bool& described = statement == "fog" ? description.renderSettings.fog : description.renderSettings.ambient;
            if (described)
                return Fail(where + statement + " is described twice");
            if (!(statement == "fog" ? ParseFogSpec(rest, description.renderSettings, error) : ParseAmbientSpec(rest, description.renderSettings, error)))
                return Fail(where + error);
        }
        else if (statement == "time")
        {
            // Fixed step, longest step and scale, in this order and all three required.
            if (!(words >> description.fixedTimestep >> description.maximumTimestep >> description.timeScale))
                return Fail(where + "time needs three numbers");
        }
        else if (statement == "window")
        {
            // From the smallest window the player's screen options take to
            // the largest texture a GL device has to offer.
            if (!(words >> description.windowWidth >> description.windowHeight) || description.windowWidth < 300 ||
                description.windowHeight < 200 || description.windowWidth > 16384 || description.windowHeight > 16384)
                return Fail(where + "window needs a width of 300 to 16384 and a height of 200 to 16384");
        }
        else if (statement == "object")
        {
            DemoObject object;
            // The name is tested before the settings, and a name already used is refused, since it
            // is the key for all later statements.
            if (!(words >> object.name) || names.count(object.name))
                return Fail(where + "an object needs a new name");
            std::string word;
            // Each accepted setting goes on with the next word. One whose value fails falls
            // through, either to a message of its own or to the general one at the end.
            while (words >> word)
            {
                if (word == "parent" && (words >> object.parent) && names.count(object.parent))
                    continue;
                if (word == "position" && (words >> object.position.x >> object.position.y >> object.position.z))
                    continue;
                if (word == "rotation" && (words >> object.rotation.x >> object.rotation.y >> object.rotation.z))
                    continue;
                if (word == "inactive")
                {
                    object.active = false;
                    continue;
                }
                if (word == "layer" && (words >> object.layer) && object.layer >= 0 && object.layer <= 31)
                    continue;
                // Reached when the number behind "layer" was missing or out of range; it gives the
                // limits, which the general message does not.
                if (word == "layer")
                    return Fail(where + "object: \"layer\" needs a layer from 0 to 31");
                if (word == "locals" && (words >> object.firstLocal) && object.firstLocal >= kFirstFreeLocal)
                    continue;
                // As with the layer, a separate message for a bad value. The limit keeps described
                // ranges off the identifiers that assets and mixers use below it.
                if (word == "locals")
                    return Fail(where + "object: \"locals\" needs an identifier of " + std::to_string(kFirstFreeLocal) + " or more");
                return Fail(where + "unknown or incomplete \"" + word + "\" (a parent must come first)");
            }
            // Entered after the settings, so an object naming itself as its parent is refused like
            // an unknown name. Parents are thus earlier objects and no circle can arise.
            names[object.name] = true;
            description.objects.push_back(object);
        }
        else if (statement == "animation-clip")
        {
            AnimationClipSpec clip;
            std::string error;
            if (!ParseAnimationClipStatement(words, clip, error))
                return Fail(where + error);
            // Bound clips are entered in the same list, so the test also finds a path taken by one
            // of those.
            if (FindDescribed(description.animationClips, clip.path) >= 0)
                return Fail(where + "animation-clip path \"" + clip.path + "\" is described twice");
            description.animationClips.push_back(clip);
        }
        else if (statement == "bound-clip")
        {
            DemoBoundClip bound;
            std::string error;
            if (!ParseBoundClipStatement(words, bound, error))
                return Fail(where + error);
            if (FindDescribed(description.animationClips, bound.path) >= 0)
                return Fail(where + "bound-clip path \"" + bound.path + "\" is described twice");
            // A bound clip is also entered among the animation clips, with nothing but its path.
            // That gives it an identifier in the same run and lets controllers name it like any
            // other clip; its contents are kept in boundClips under the path.
            AnimationClipSpec clip;
            clip.path = bound.path;
            description.animationClips.push_back(clip);
            description.boundClips[bound.path] = bound;
        }
        else if (statement == "controller")
        {
            DemoController controller;
            std::string file, word;
            if (!(words >> controller.path >> file))
                return Fail(where + "controller needs a path and a state machine file");
            std::ifstream in(AppendPathName(DeleteLastPathNameComponent(path), file));
            controller.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that cannot be opened leaves the stream in a failed state and the text empty.
            // An existing empty file does not fail here; its text goes on to the state machine
            // parser.
            if (!in && controller.text.empty())
                return Fail(where + "controller: cannot read " + file);
            if ((words >> word) && word != "clips" && word != "behaviour")
                return Fail(where + "controller: \"clips\" must name the clips");
            // The word is set back to "clips" after every clip, so the condition reads the next
            // one. At "behaviour" the loop ends with that word still in place, ready for the loop
            // below; at the end of the line it keeps "clips" and the loop below is passed over.
            while (word == "clips" && (words >> word) && word != "behaviour")
            {
                if (FindDescribed(description.animationClips, word) < 0)
                    return Fail(where + "controller names a clip not described before it: " + word);
                controller.clips.push_back(word);
                word = "clips";
            }
            while (word == "behaviour")
            {
                std::string state, script;
                // Two colons mean three pieces, which is what the writer later splits into
                // assembly, namespace and class by position.
                if (!(words >> state >> script) || std::count(script.begin(), script.end(), ':') != 2)
                    return Fail(where + "controller: \"behaviour\" needs a state and a script class (assembly:namespace:class)");
                controller.behaviours.push_back({state, script});
                // The end of the line ends the list. Any further word has to start another
                // behaviour.
                if (!(words >> word))
                    break;
                if (word != "behaviour")
                    return Fail(where + "controller: unexpected \"" + word + "\" after the behaviours");
            }
            try
            {
                // The machine is built here for checking alone and dropped at the end of the
                // block; WriteMainData builds it again from the text. A syntax error arrives as an
                // exception and is turned into an ordinary failure.
                std::unique_ptr<animatortest::TextController> made = animatortest::ControllerFromText(controller.text);
                // Clip numbers in the text index the list of named clips, so the list may be
                // longer than needed but not shorter.
                if (made->description.clipLengths.size() > controller.clips.size())
                    return Fail(where + "controller: the state machine plays more clips than are named");
            }
            catch (const statemachinetext::ParseError& error)
            {
                return Fail(where + file + ": " + error.message);
            }
            // Controllers and overrides share their paths, because an animator and an override's
            // base look a path up in both lists.
            if (FindDescribed(description.controllers, controller.path) >= 0 ||
                FindDescribed(description.overrideControllers, controller.path) >= 0)
                return Fail(where + "controller path \"" + controller.path + "\" is described twice");
            description.controllers.push_back(controller);
        }
        else if (statement == "override-controller")
        {
            DemoOverrideController controller;
            if (!(words >> controller.path >> controller.basePath))
                return Fail(where + "override-controller needs a path and a base controller");
            // The base comes first in the file and may itself be an override. As it must be an
            // earlier one, a chain of overrides has an end.
            if (FindDescribed(description.controllers, controller.basePath) < 0 &&
                FindDescribed(description.overrideControllers, controller.basePath) < 0)
                return Fail(where + "override-controller names a base not described before it");
            std::string original, replacement;
            // The remaining words are taken in pairs: "walk run idle rest" replaces walk by run
            // and idle by rest. No pairs at all is allowed.
            while (words >> original)
            {
                if (!(words >> replacement))
                    return Fail(where + "override-controller: each original clip needs its override");
                if (FindDescribed(description.animationClips, original) < 0 || FindDescribed(description.animationClips, replacement) < 0)
                    return Fail(where + "override-controller names a clip not described before it");
                controller.pairs.push_back({original, replacement});
            }
            if (FindDescribed(description.controllers, controller.path) >= 0 ||
                FindDescribed(description.overrideControllers, controller.path) >= 0)
                return Fail(where + "override-controller path \"" + controller.path + "\" is described twice");
            description.overrideControllers.push_back(controller);
        }
        else if (statement == "avatar")
        {
            DemoAvatar avatar;
            std::string kind;
            if (!(words >> avatar.path >> kind) || (kind != "humanoid" && kind != "generic"))
                return Fail(where + "avatar needs a path and humanoid or generic");
            avatar.humanoid = kind == "humanoid";
            // The bone's name may be missing, in which case the string stays empty and the avatar
            // is built without one.
            if (!avatar.humanoid)
                words >> avatar.rootMotionBone;
            if (FindDescribed(description.avatars, avatar.path) >= 0)
                return Fail(where + "avatar path \"" + avatar.path + "\" is described twice");
            description.avatars.push_back(avatar);
        }
        else if (statement == "animation")
        {
            std::string object, error;
            AnimationSpec animation;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "animation names an object not described before it");
            // The parser takes the rest of the statement, including the path of the clip that is
            // looked up next.
            if (!ParseAnimationStatement(words, animation, error))
                return Fail(where + error);
            if (FindDescribed(description.animationClips, animation.clipPath) < 0)
                return Fail(where + "animation names a clip not described before it");
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (demo.hasAnimation)
                    return Fail(where + "the object \"" + object + "\" has an animation already");
                demo.hasAnimation = true;
                demo.animation = animation;
            }
        }
        else if (statement == "animator")
        {
            std::string object, controller, key;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "animator names an object not described before it");
            // A controller or an override is accepted here; controllerReference in the writer
            // makes the same distinction again.
            if (!(words >> controller) || (FindDescribed(description.controllers, controller) < 0 &&
                                           FindDescribed(description.overrideControllers, controller) < 0))
                return Fail(where + "animator names a controller not described before it");
            std::string avatar;
            int culling = 0;
            while (words >> key)
            {
                // A keyword whose value is missing, unknown or out of range falls through to the
                // message at the end, which quotes the keyword.
                if (key == "avatar" && (words >> avatar) && FindDescribed(description.avatars, avatar) >= 0)
                    continue;
                if (key == "culling" && (words >> culling) && culling >= 0 && culling <= 2)
                    continue;
                return Fail(where + "animator takes avatar <described avatar path> and culling <0-2>, not \"" + key + "\"");
            }
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (demo.hasAnimator)
                    return Fail(where + "the object \"" + object + "\" has an animator already");
                demo.hasAnimator = true;
                demo.animatorController = controller;
                demo.animatorAvatar = avatar;
                demo.animatorCulling = culling;
            }
        }
        else if (statement == "movie")
        {
            MovieSpec movie;
            std::string error;
            // The folder of the description is passed along so that the movie's file can be named
            // relative to it.
            if (!ParseMovieStatement(words, DeleteLastPathNameComponent(path), movie, error))
                return Fail(where + error);
            for (const MovieSpec& other : description.movies)
                if (ToLower(other.path) == ToLower(movie.path))
                    return Fail(where + "movie path \"" + movie.path + "\" is described twice");
            // The clip must be described above the movie. The writer uses its index for the
            // reference.
            if (!movie.soundClip.empty() && description.audio.ClipIndex(movie.soundClip) < 0)
                return Fail(where + "movie: the sound clip \"" + movie.soundClip + "\" is not described (before the movie)");
            description.movies.push_back(movie);
        }
        else if (IsAudioStatement(statement))
        {
            std::string error;
            // Lets the audio parser ask whether an object exists without knowing about the names
            // map.
            auto known = [&](const std::string& name) { return names.count(name) > 0; };
            if (!ParseAudioStatement(statement, words, DeleteLastPathNameComponent(path), known, description.audio, error))
                return Fail(where + error);
        }
        else if (statement == "platform-effector2d" || statement == "surface-effector2d" || statement == "area-effector2d" ||
                 statement == "point-effector2d")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + statement + " names an object not described before it");
            DemoObject* owner = nullptr;
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    owner = &demo;
            }
            // One effector per object, whatever its kind, since the object has a single record for
            // it.
            if (owner->effector2D.classID != 0)
                return Fail(where + "the object has a 2D effector already");
            DemoEffector2D& effector = owner->effector2D;
            effector.classID = statement == "platform-effector2d"  ? kPlatformEffector2DClassID
                               : statement == "surface-effector2d" ? kSurfaceEffector2DClassID
                               : statement == "area-effector2d"    ? kAreaEffector2DClassID
                                                                   : kPointEffector2DClassID;
            // Replaces the default of 10 before the settings are read, so a magnitude in the
            // statement still wins.
            if (effector.classID == kPointEffector2DClassID)
                effector.magnitude = -10.0f;
            for (std::string word; words >> word;)
            {
                bool read = true;
                // The area and the point effector are the two that take a magnitude and a drag.
                const bool forces = effector.classID == kAreaEffector2DClassID || effector.classID == kPointEffector2DClassID;
                if (word == "arc" && effector.classID == kPlatformEffector2DClassID)
                    read = static_cast<bool>(words >> effector.arc);
                else if (word == "speed" && effector.classID == kSurfaceEffector2DClassID)
                    read = static_cast<bool>(words >> effector.speed);
                else if (word == "angle" && effector.classID == kAreaEffector2DClassID)
                    read = static_cast<bool>(words >> effector.angle);
                else if (word == "magnitude" && forces)
                    read = static_cast<bool>(words >> effector.magnitude);
                else if (word == "drag" && forces)
                    read = static_cast<bool>(words >> effector.drag);
                else
                    read = false;
                if (!read)
                    return Fail(where + statement + ": bad or unknown setting '" + word + "'");
            }
        }
        else if (statement == "network-view")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "network-view names an object not described before it");
            int sync = 1;
            uint32_t sceneID = 0;
            for (std::string word; words >> word;)
            {
                bool read = true;
                if (word == "sync")
                    read = static_cast<bool>(words >> sync) && sync >= 0 && sync <= 2;
                else if (word == "scene-id")
                    read = static_cast<bool>(words >> sceneID) && sceneID >= 1 && sceneID <= NetworkViewID::kMaxSceneID;
                else
                    read = false;
                if (!read)
                    return Fail(where + "network-view: bad or unknown setting '" + word + "'");
            }
            // The locals are copied over together with the flag, after the whole statement was
            // accepted.
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (demo.hasNetworkView)
                    return Fail(where + "the object has a NetworkView already");
                demo.hasNetworkView = true;
                demo.networkSync = sync;
                demo.networkSceneID = sceneID;
            }
        }
        else if (statement == "wind-zone")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "wind-zone names an object not described before it");
            // This first pass checks for a second zone and sets the flag. The settings are read
            // afterwards into a local record, which the loop at the end copies to the object.
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (demo.hasWindZone)
                    return Fail(where + "the object has a WindZone already");
                demo.hasWindZone = true;
            }
            DemoWindZone zone;
            for (std::string word; words >> word;)
            {
                bool read = true;
                if (word == "spherical")
                    zone.mode = WindZone::Spherical;
                else if (word == "radius")
                    read = static_cast<bool>(words >> zone.radius);
                else if (word == "main")
                    read = static_cast<bool>(words >> zone.main);
                else if (word == "turbulence")
                    read = static_cast<bool>(words >> zone.turbulence);
                else if (word == "pulse")
                    read = static_cast<bool>(words >> zone.pulseMagnitude >> zone.pulseFrequency);
                else
                    read = false;
                if (!read)
                    return Fail(where + "wind-zone: bad or unknown setting '" + word + "'");
            }
            for (DemoObject& demo : description.objects)
            {
                if (demo.name == object)
                    demo.windZone = zone;
            }
        }
        else if (statement == "tree")
        {
            std::string object;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "tree names an object not described before it");
            bool windAsset = false;
            for (std::string word; words >> word;)
            {
                // "wind-asset" is the single setting; repeating it changes nothing.
                if (word != "wind-asset")
                    return Fail(where + "tree: unknown setting '" + word + "' (only \"wind-asset\")");
                windAsset = true;
            }
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (demo.hasTree)
                    return Fail(where + "the object has a Tree already");
                demo.hasTree = true;
                demo.treeWindAsset = windAsset;
            }
        }
        else if (statement == "particle-system")
        {
            std::string object;
            DemoParticleSystem system;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "particle-system names an object not described before it");
            // The material follows the object as a required word. The system's renderer refers to
            // it by its index.
            if (!(words >> system.material) || FindDescribed(description.materials, system.material) < 0)
                return Fail(where + "particle-system names a material not described before it");
            for (std::string word; words >> word;)
            {
                bool read = true;
                // Chooses the field that the colour branch fills. For the other words the
                // reference is bound to colorEnd and not used.
                ColorRGBAf& color = word == "color" ? system.color : system.colorEnd;
                if (word == "lifetime")
                    read = static_cast<bool>(words >> system.lifetime) && system.lifetime > 0.0f;
                else if (word == "speed")
                    read = static_cast<bool>(words >> system.speed);
                else if (word == "size")
                    read = static_cast<bool>(words >> system.size);
                else if (word == "color" || word == "color-end")
                {
                    read = static_cast<bool>(words >> color.r >> color.g >> color.b >> color.a);
                    // The flag stays set once "color-end" was read, so a later "color" does not
                    // clear it.
                    system.hasColorEnd = system.hasColorEnd || word == "color-end";
                }
                else if (word == "gravity")
                    read = static_cast<bool>(words >> system.gravity);
                else if (word == "rate")
                    read = static_cast<bool>(words >> system.rate) && system.rate >= 0.0f;
                else if (word == "burst")
                    read = static_cast<bool>(words >> system.burst) && system.burst >= 0 && system.burst <= 65535;
                else if (word == "max")
                    read = static_cast<bool>(words >> system.maxParticles) && system.maxParticles >= 0;
                else if (word == "seed")
                    read = static_cast<bool>(words >> system.seed);
                else if (word == "cone")
                    read = static_cast<bool>(words >> system.coneRadius >> system.coneAngle);
                else if (word == "size-end")
                    read = static_cast<bool>(words >> system.sizeEnd) && system.sizeEnd >= 0.0f;
                else if (word == "limit")
                    read = static_cast<bool>(words >> system.limit >> system.limitDampen) && system.limit >= 0.0f;
                else if (word == "collide-world")
                {
                    // The bounce and the dampen belong to the keyword, both are required, and a
                    // failure still ends the reading a few steps below.
                    read = static_cast<bool>(words >> system.bounce >> system.dampen);
                    system.collideWorld = true;
                }
                else if (word == "messages")
                    system.collisionMessages = true;
                else if (word == "death-sub")
                {
                    // The sub-emitter is written first, so that its identifier is known.
                    read = static_cast<bool>(words >> system.deathSub);
                    // The statement's own system is not yet stored on its object, so a system that
                    // names its own object is refused along with objects that have none.
                    bool described = false;
                    for (const DemoObject& demo : description.objects)
                        described = described || (demo.name == system.deathSub && demo.hasParticleSystem);
                    if (read && !described)
                        return Fail(where + "death-sub names an object without a particle system described before it");
                }
                else if (word == "no-emission")
                    system.emission = false;
                else if (word == "no-play")
                    system.playOnAwake = false;
                else if (word == "world-space")
                    system.worldSpace = true;
                else
                    read = false;
                if (!read)
                    return Fail(where + "particle-system: bad or unknown setting '" + word + "'");
            }
            // The finished record is copied to the object. A second system on the same object is
            // refused at this point rather than at the start.
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (demo.hasParticleSystem)
                    return Fail(where + "the object has a ParticleSystem already");
                demo.hasParticleSystem = true;
                demo.particles = system;
            }
        }
        else if (statement == "legacy-particles")
        {
            std::string object;
            DemoLegacyParticles legacy;
            if (!(words >> object) || !names.count(object))
                return Fail(where + "legacy-particles names an object not described before it");
            if (!(words >> legacy.material) || FindDescribed(description.materials, legacy.material) < 0)
                return Fail(where + "legacy-particles names a material not described before it");
            const auto vector = [&words](Vector3f& v) { return static_cast<bool>(words >> v.x >> v.y >> v.z); };
            // Reads two numbers and accepts them only when the first is not above the second.
            const auto range = [&words](float& low, float& high) { return static_cast<bool>(words >> low >> high) && low <= high; };
            // Settings may come in any order. "mesh" changes the emitter from an ellipsoid to a
            // mesh emitter, in which case the ellipsoid's size is not written.
            for (std::string word; words >> word;)
            {
                bool read = true;
                if (word == "ellipsoid")
                    read = vector(legacy.ellipsoid);
                else if (word == "mesh")
                    read = static_cast<bool>(words >> legacy.mesh) && FindDescribed(description.meshes, legacy.mesh) >= 0;
                else if (word == "size")
                    read = range(legacy.minSize, legacy.maxSize);
                else if (word == "energy")
                    read = range(legacy.minEnergy, legacy.maxEnergy);
                else if (word == "emission")
                    read = range(legacy.minEmission, legacy.maxEmission);
                else if (word == "world-velocity")
                    read = vector(legacy.worldVelocity);
                else if (word == "rnd-velocity")
                    read = vector(legacy.rndVelocity);
                else if (word == "local-space")
                    legacy.worldSpace = false;
                else if (word == "one-shot")
                    legacy.oneShot = true;
                else if (word == "colors")
                {
                    legacy.hasColors = true;
                    // Five keys of four numbers, twenty in all. After the first failure the
                    // condition stops taking further numbers, and the statement is refused.
                    for (ColorRGBAf& key : legacy.colors)
                        read = read && static_cast<bool>(words >> key.r >> key.g >> key.b >> key.a);
                }
                else if (word == "grow")
                    read = static_cast<bool>(words >> legacy.sizeGrow);
                else if (word == "force")
                    read = vector(legacy.force);
                else if (word == "damping")
                    read = static_cast<bool>(words >> legacy.damping) && legacy.damping >= 0.0f && legacy.damping <= 1.0f;
                else if (word == "collide")
                {
                    // Two numbers follow the keyword: the bounce and the energy loss. The flag
                    // makes the writer add a world collider.
                    read = static_cast<bool>(words >> legacy.bounce >> legacy.energyLoss);
                    legacy.collide = true;
                }
                else if (word == "messages")
                    legacy.collisionMessages = true;
                else if (word == "mode")
                    read = static_cast<bool>(words >> legacy.renderMode) && legacy.renderMode >= 0 && legacy.renderMode <= 5;
                else if (word == "sheet")
                    read = static_cast<bool>(words >> legacy.sheetX >> legacy.sheetY) && legacy.sheetX >= 1 && legacy.sheetY >= 1;
                else if (word == "max-size")
                    read = static_cast<bool>(words >> legacy.maxParticleSize) && legacy.maxParticleSize >= 0.0f;
                else
                    read = false;
                if (!read)
                    return Fail(where + "legacy-particles: bad or unknown setting '" + word + "'");
            }
            for (DemoObject& demo : description.objects)
            {
                if (demo.name != object)
                    continue;
                if (demo.hasLegacyParticles)
                    return Fail(where + "the object has legacy particles already");
                demo.hasLegacyParticles = true;
                demo.legacy = legacy;
            }
        }
        else
            return Fail(where + "unknown statement \"" + statement + "\"");
    }
    // Tested after the last line, because the two statements may come in either order.
    if (!description.giSystems.empty() && !description.giSettings)
        return Fail(path + ": gi-system needs gi-settings: the first scene's lightmap settings hold its scene mapping");
    for (const DemoGISystem& system : description.giSystems)
    {
        // A system without rectangles would have no surface to light, so it is treated as a
        // mistake in the description.
        bool used = false;
        for (const DemoGIQuad& quad : description.giQuads)
            used = used || quad.system == system.name;
        if (!used)
            return Fail(path + ": gi-system " + system.name + " has no gi-quad");
    }
    return true;
}

void StartEngine()
{
    // Goes from the ground up: the main thread and the memory manager, then the registered
    // initialisers, then files and asynchronous reads, then the classes and last the persistent
    // manager. WriteMainData needs the last two, to produce objects and to turn local identifiers
    // into instance IDs.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();
    InitializeAsyncReadManager();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    InitPathNamePersistentManager();
}

template<class T>
T* Produce(int instanceID)
{
    // The class identifier comes from T itself, which is what makes the cast valid. An instance ID
    // of 0 is used for objects that are written and dropped; objects that others refer to get the
    // ID of their place in the file. Null comes back when the class is not registered.
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
}

// Local identifiers: the global managers from 1 on (the set's own order, the
// script manager and the initialise-on-load manager right after them), then
// two per game object (the game object and its transform).
enum : int64_t
{
    // The managers are numbered without gaps from here, and the script managers follow them at 1
    // plus the number stored.
    kFirstManagerLocal = 1,
    // Leaves 1 to 99 to the managers. A scene object takes two numbers from here on, plus one or
    // more for each component it has.
    kFirstSceneLocal = 100,
    // Script assets, one per script class, after every scene object.
    kFirstScriptLocal = 100000,
    // The resource catalogue's text assets and textures, then the catalogue
    // and the first scene's lightmap settings.
    kFirstResourceLocal = 200000,
    // The next range begins at 260000, which leaves 10000 identifiers for textures.
    kFirstTextureLocal = 250000,
    // Meshes, in the order described.
    kFirstMeshLocal = 260000,
    // Shaders, in the order described.
    kFirstShaderLocal = 270000,
    // Materials, in the order described.
    kFirstMaterialLocal = 280000,
    // Audio clips, in the order described.
    kFirstAudioClipLocal = 290000,
    // Movie textures, in the order described.
    kFirstMovieLocal = 295000,
    // Physics materials, in the order described.
    kFirstPhysicMaterialLocal = 297000,
    // Legacy animation clips, in the order described.
    kFirstAnimationClipLocal = 298000,
    // Billboard assets, in the order described.
    kFirstBillboardLocal = 299900,
    // Controller assets, then override controllers, then avatars, each in the
    // order described.
    kFirstControllerLocal = 299000,
    // Leaves 299000 to 299299 to plain controllers, 300 of them. A larger number would run into
    // this range and be caught by the check for shared identifiers.
    kFirstOverrideControllerLocal = 299300,
    // Up to 299899 for avatars, since the billboards begin at 299900.
    kFirstAvatarLocal = 299600,
    // The controllers' state machine behaviours, in the order described: per
    // one its script, then the behaviour.
    kFirstControllerBehaviourLocal = 428100,
    // Procedural materials: per one, in the order described, ten identifiers:
    // its archive, the material, then its textures.
    kFirstProceduralLocal = 306000,
    // The realtime-GI rectangles' meshes, in the order described, then the
    // GI debug overlay's shaders.
    kFirstGIMeshLocal = 318000,
    // Leaves 500 identifiers to the rectangles' meshes. The four overlay shaders use 318500 to
    // 318503.
    kFirstGIDebugShaderLocal = 318500,
    kGIScriptMapperLocal = 318510,
    // Fixed places for objects of which the file has one at most: the catalogue and the scene's
    // settings.
    kResourceCatalogueLocal = 300000,
    kLightmapSettingsLocal = 300001,
    kRenderSettingsLocal = 300002,
    kNavMeshDataLocal = 300003,
    kNavMeshSettingsLocal = 300004,
    // The terrain's data, then its four layer textures and its grass texture,
    // then its alphamaps.
    kTerrainDataLocal = 300010,
    // Five textures lie here, 300011 to 300015: four layers and the grass.
    kFirstTerrainTextureLocal = 300011,
    // Four identifiers, 300016 to 300019, before the terrain's shaders begin at 300020.
    kFirstTerrainAlphamapLocal = 300016,
    // The terrain's shaders (Runtime/Terrain/Shaders), with a terrain only.
    kFirstTerrainShaderLocal = 300020,
    // Audio mixers with their groups and snapshots, in the order described.
    kFirstMixerLocal = 310000,
    // Joints, in the order described.
    kFirstJointLocal = 360000,
    // The sky's shader and material, then per reflection probe (in the order
    // described) its game object, transform and probe.
    kSkyShaderLocal = 340000,
    kSkyMaterialLocal = 340001,
    // Three identifiers per probe, so the second probe starts at 340013.
    kFirstReflectionProbeLocal = 340010,
    // Scene objects with a range of their own ("local" in the description):
    // the controller's walker and its wall.
    kFirstWalkerLocal = kOwnObjectLocals,
    // The vehicle demonstration's objects, components and script asset.
    kFirstVehicleLocal = 370000,
    // The graphics settings' deferred light, light pre-pass and deferred
    // reflection shaders.
    kDeferredShaderLocal = 385000,
    kPrePassShaderLocal = 385001,
    kDeferredReflectionsShaderLocal = 385002,
    // The shadow demonstration's lamps (a spot and a point light casting shadows).
    kFirstShadowLampLocal = 380000,
    // LOD groups, in the order described, written after every object: a
    // group names the renderers of objects described after its own (its
    // levels are usually its children).
    kFirstLODGroupLocal = 305000
};

// Replaces references to one object by references to another.
class ReplaceReferences : public InstanceIDRemapFunctor
{
public:
    // Maps an old instance ID to the one that takes its place.
    std::map<int, int> replacements;
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        // An ID without an entry comes back unchanged, so references to other objects survive the
        // pass.
        std::map<int, int>::const_iterator found = replacements.find(oldInstanceID);
        return found != replacements.end() ? found->second : oldInstanceID;
    }
};

// The demo's terrain data (the shared terrain builder's formula heights, four
// layers, grass and trees of the prefab, when there is one), its textures and
// its alphamaps, at the file's own identifiers.
template<class InstanceID>
bool WriteDemoTerrain(const DemoObject& demo, const std::map<std::string, Vezod::GameObject*>& gameObjects, const InstanceID& instanceID,
                      std::vector<std::pair<Object*, int64_t> >& objects, std::string& error)
{
    // Two colours per checker picture, in the order of the names below. The grass blade's second
    // colour has an alpha of 0, so half of its squares are clear.
    const ColorRGBA32 colors[5][2] = {{ColorRGBA32(60, 140, 40, 255), ColorRGBA32(80, 160, 50, 255)},
                                      {ColorRGBA32(110, 100, 90, 255), ColorRGBA32(140, 130, 120, 255)},
                                      {ColorRGBA32(210, 190, 140, 255), ColorRGBA32(190, 170, 120, 255)},
                                      {ColorRGBA32(240, 240, 250, 255), ColorRGBA32(220, 225, 235, 255)},
                                      {ColorRGBA32(70, 150, 40, 255), ColorRGBA32(90, 170, 60, 0)}};
    const char* names[5] = {"TerrainGrass", "TerrainRock", "TerrainSand", "TerrainSnow", "GrassBlade"};
    Texture2D* textures[5];
    for (int i = 0; i < 5; ++i)
    {
        // The five textures get fixed identifiers, so the terrain data can refer to them in the
        // file. The four layers are 32 pixels wide and the grass is 16.
        const int64_t textureLocal = kFirstTerrainTextureLocal + i;
        textures[i] = TerrainBuild::MakeCheckerTexture(names[i], i < 4 ? 32 : 16, colors[i][0], colors[i][1], 4, kTexFormatRGBA32,
                                                       instanceID(textureLocal));
        if (textures[i] == nullptr)
        {
            error = "the texture class is not registered";
            return false;
        }
        // The pair says which object is written and under which local identifier. Textures made
        // before a failure stay in the list, but the caller then gives up the whole file.
        objects.push_back({textures[i], textureLocal});
    }
    TerrainData* data = Produce<TerrainData>(instanceID(kTerrainDataLocal));
    if (data == nullptr)
    {
        error = "the terrain data class is not registered";
        return false;
    }
    // Defaults and a name first; the builder below fills in heights, layers, grass and trees on
    // top of them.
    data->Reset();
    data->SetName("DemoTerrain");
    // The end of the map stands for "no such object", which an empty name leads to as well; the
    // builder is then passed null instead of a prefab.
    std::map<std::string, Vezod::GameObject*>::const_iterator prefab = gameObjects.find(demo.terrainTreePrefab);
    TerrainBuild::BuildDemoTerrain(*data, textures, textures[4], prefab != gameObjects.end() ? prefab->second : nullptr);
    // The ring's trunks at four times the prototype's size: from the terrain
    // camera the far ones' billboards then cover enough pixels (a dozen
    // across) to be held against their quads in the terrain picture.
    for (TreeInstance& tree : data->GetTreeDatabase().GetInstances())
    {
        tree.widthScale *= 4.0f;
        tree.heightScale *= 4.0f;
    }
    // The LOD-group prototype after the ring's, its trees at the described
    // spots, four times its size like the ring's.
    std::map<std::string, Vezod::GameObject*>::const_iterator lodTree = gameObjects.find(demo.terrainLODTree);
    if (lodTree != gameObjects.end())
    {
        TreeDatabase& trees = data->GetTreeDatabase();
        trees.GetTreePrototypes().push_back(TreePrototype());
        trees.GetTreePrototypes().back().prefab = lodTree->second;
        for (const Vector2f& spot : demo.terrainLODTreeSpots)
        {
            TreeInstance tree;
            // The described u and v run along x and z as fractions of the terrain. The height is
            // left at 0.
            tree.position = Vector3f(spot.x, 0.0f, spot.y);
            tree.widthScale = 4.0f;
            tree.heightScale = 4.0f;
            tree.color = ColorRGBA32(255, 255, 255, 255);
            tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
            // The prototype was added last, so its index is the count less one: with one prototype
            // from the ring before it, the index is 1.
            tree.index = int(trees.GetTreePrototypes().size()) - 1;
            trees.AddTree(tree);
        }
    }
    // The splat database made its alphamaps under instance IDs of their own:
    // copies at the file's identifiers take their place.
    SplatDatabase& splats = data->GetSplatDatabase();
    ReplaceReferences replace;
    std::vector<Texture2D*> originals;
    // One alphamap at a time: copy, note the replacement, list the copy for writing. The originals
    // stay alive until the data no longer refers to them.
    for (int k = 0; k < splats.GetAlphaTextureCount(); ++k)
    {
        Texture2D* original = splats.GetAlphaTexture(k);
        const int64_t alphamapLocal = kFirstTerrainAlphamapLocal + k;
        Texture2D* copy = Produce<Texture2D>(instanceID(alphamapLocal));
        copy->Reset();
        copy->SetName(original->GetName());
        const int w = original->GetDataWidth(), h = original->GetDataHeight();
        // The copy has the size and format of the original, and the mask asks for room for its
        // smaller levels.
        copy->InitTexture(w, h, original->GetDataFormat(), Texture2D::kMipmapMask);
        // Level 0 is copied pixel by pixel; Apply then rebuilds the smaller levels from it.
        std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h));
        original->GetPixels32(0, pixels.data(), int(pixels.size()));
        copy->SetPixels32(0, pixels.data(), int(pixels.size()));
        copy->Apply(true, false);
        copy->SetWrapMode(1);
        // The key is the ID the terrain data holds now, the value the ID that belongs to the
        // copy's place in the file.
        replace.replacements[original->GetInstanceID()] = copy->GetInstanceID();
        originals.push_back(original);
        objects.push_back({copy, alphamapLocal});
    }
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&replace);
    // The data's own transfer visits its references, and the functor exchanges those that name an
    // original. Heights and the other plain values stay as they are.
    data->VirtualRedirectTransfer(remap);
    // Possible only after the remap, since until then the terrain data refers to these textures.
    for (Texture2D* original : originals)
        DestroySingleObject(original);
    // Listed after its textures and alphamaps. The terrain and its collider refer to it by the
    // fixed identifier.
    objects.push_back({data, kTerrainDataLocal});
    return true;
}

// The archive, textures and material of a described procedural material under
// the identifiers from `base` (archive, material, textures), appended to the
// objects with the material last.
template<class InstanceID>
bool MakeDemoProcedural(const DemoProcedural& spec, int shader, const InstanceID& instanceID, int64_t base,
                        std::vector<std::pair<Object*, int64_t>>& objects, std::string& error)
{
    // The archive is stored at base, the material at base + 1 and the texture of output k at base
    // + 2 + k. The list receives them as archive, textures, material, an order WriteMainData
    // relies on when it moves the archive and the material into the catalogue.
    const substance::Graph graph = substancetest::MakeGraph();
    SubstanceArchive* archive = Produce<SubstanceArchive>(instanceID(base));
    ProceduralMaterial* material = Produce<ProceduralMaterial>(instanceID(base + 1));
    if (archive == nullptr || material == nullptr)
    {
        error = "the procedural classes are not registered";
        return false;
    }
    archive->Reset();
    archive->SetName((graph.name + ".sbsar").c_str());
    // The package is copied from this local vector by pointer and size, after the archive has its
    // defaults and name.
    const std::vector<uint8_t> package = substancetest::MakePackageBytes();
    archive->SetPackageData(package.data(), package.size());
    objects.push_back({archive, base});

    // The material's shader and texture slots as a plain material takes them.
    MaterialSpec look;
    // Describes the look as for an ordinary material. The entries carry finished instance IDs, so
    // no source path is needed for the textures.
    look.name = GetLastPathNameComponent(spec.path);
    look.shader = shader;
    look.colors.push_back({"_Color", ColorRGBAf(1, 1, 1, 1)});
    std::vector<PPtr<ProceduralTexture>> textures;
    for (size_t k = 0; k < spec.outputs.size(); ++k)
    {
        const bool normal = spec.outputs[k].second == "normal";
        // The output's identifier in the graph. It ties the texture to the output that will fill
        // it.
        const uint32_t uid = normal ? substancetest::kNormalUID : substancetest::kDiffuseUID;
        ProceduralTexture* texture = Produce<ProceduralTexture>(instanceID(base + 2 + static_cast<int64_t>(k)));
        if (texture == nullptr)
            return false;
        texture->Reset();
        texture->SetName((graph.name + (normal ? "_Normal" : "_Diffuse")).c_str());
        ProceduralTextureData& record = texture->GetTextureRecord();
        record.outputFormat = kSubstanceOutputRawAlpha;
        record.usage = normal ? 2 : 1;
        // The same 32-bit identifier goes into both halves of the 64-bit value: 0x12 becomes
        // 0x0000001200000012.
        record.SetSubstanceTextureUID((uint64_t(uid) << 32) | uid);
        record.mipmaps = 1;
        record.alphaSourceIsGrayscale = false;
        texture->GetSettings().m_FilterMode = kTexFilterNearest;
        texture->GetSettings().m_WrapMode = kTexWrapClamp;
        // The texture names its material, and further down the material receives the list of its
        // textures, so the two refer to each other.
        texture->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material->GetInstanceID()));
        objects.push_back({texture, base + 2 + static_cast<int64_t>(k)});
        textures.push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        // Binds the texture to the shader property of the statement. It is the property sheet, not
        // the texture list, that the shader draws from.
        MaterialSpec::TextureEntry entry;
        entry.property = spec.outputs[k].first;
        entry.texture = texture->GetInstanceID();
        look.textures.push_back(entry);
    }
    // A plain material is made to let its writer work out the shader and the property sheet. Both
    // are copied to the procedural material, and the plain one is destroyed without being stored.
    Object* plain = MakeMaterialAsset(look, error);
    if (plain == nullptr)
        return false;
    material->Reset();
    material->SetName(look.name.c_str());
    material->SetShader(static_cast<Vezod::Material*>(plain)->GetShader());
    // The sheet is emptied before the plain material's properties are assigned, and the copy must
    // be finished before the plain one is destroyed.
    material->ClearProperties();
    material->GetSavedProperties() = static_cast<Vezod::Material*>(plain)->GetSavedProperties();
    DestroySingleObject(plain);
    material->SetTextures(textures);
    material->SetSubstancePackage(archive);
    material->SetLoadingBehavior(spec.behavior);
    material->SetProceduralFlags(spec.readable ? kProceduralFlagReadable : 0u);
    material->SetPrototypeName(graph.name);
    // The graph's inputs with the described values; every input alters every
    // output but for the tint, which the normal map does not read.
    std::vector<SubstanceInput>& inputs = material->GetInputs();
    // Starts from an empty list, so the inputs and their indices are those of the graph alone.
    inputs.clear();
    for (size_t i = 0; i < graph.inputs.size(); ++i)
    {
        const substance::Input& source = graph.inputs[i];
        SubstanceInput input;
        input.name = source.name;
        input.label = source.name == "tint" ? "Tint" : source.name;
        input.internalType = static_cast<int32_t>(source.internalType);
        input.type = source.name == "tint" ? 6 : 1;
        // The position in the graph's list, which must match the order in which the inputs are
        // added here.
        input.internalIndex = static_cast<uint32_t>(i);
        input.internalIdentifier = source.uid;
        input.minimum = source.minimum;
        input.maximum = source.maximum;
        input.flags = kSubstanceInputHasRange;
        // Four numbers are copied for every input, also for one that uses fewer of them. The seed
        // and the tint are replaced below.
        std::copy(source.defaultValue, source.defaultValue + 4, input.value.scalar);
        // Records which outputs must be made again when the input changes. With both outputs in
        // the graph, the tint lists the diffuse one and leaves out the normal map.
        for (const substance::Output& output : graph.outputs)
            if (source.name != "tint" || output.uid != substancetest::kNormalUID)
                input.alteredTexturesUID.insert(output.uid);
        inputs.push_back(input);
    }
    material->SetSize(spec.sizeExponent, spec.sizeExponent);
    // The inputs are looked up by name, so this has to come after the loop that adds them. The
    // seed is stored as a number in the first of the four values.
    material->FindSubstanceInput("$randomseed")->value.scalar[0] = static_cast<float>(spec.seed);
    std::copy(spec.tint, spec.tint + 4, material->FindSubstanceInput("tint")->value.scalar);
    // Added last: the caller takes the material from the end of the list.
    objects.push_back({material, base + 1});
    return true;
}

// Makes the objects of mainData in memory, each paired with a local identifier, and then writes
// them in one go. The order is: placeholder file, global managers, assets, the scene's settings,
// the game objects with their components, LOD groups and GI data, the check for shared
// identifiers, the writing, and the catalogue. References go by instance IDs worked out from local
// identifiers, so both must use the same constants.
bool WriteMainData(const DemoDescription& description, const std::string& path)
{
    // References inside the file are written relative to it, so it must be a
    // loaded name space while its objects are written: an empty file stands in.
    PersistentManager& manager = GetPersistentManager();
    SerializedFileWriter placeholder;
    if (!placeholder.WriteToFile(path) || manager.GetSerializedFileInternal(path) == nullptr)
        return Fail("cannot write " + path);
    // The index names the file to the persistent manager when it is made the active name space for
    // writing, much further down.
    int fileIndex = manager.InsertPathNameInternal(path, false);
    // Gives the instance ID that belongs to a place in this file. It needs the number alone and
    // not the object, so a reference can be made from an index without keeping a pointer to the
    // asset.
    auto instanceID = [&](int64_t local) { return manager.GetInstanceIDFromPathAndFileID(path, local); };

    // Every global manager the player loads (the file lacking one would make
    // the player create it from code and say so): the product's names, its
    // scenes, a window of its own, the time settings.
    GlobalManagerSet settings;
    settings.Player().companyName = description.company;
    settings.Player().productName = description.product;
    // A window instead of a full screen, in the size the "window" statement gives, and no dialog
    // that would ask for one.
    settings.Player().defaultIsFullScreen = false;
    settings.Player().defaultScreenWidth = description.windowWidth;
    settings.Player().defaultScreenHeight = description.windowHeight;
    settings.Player().displayResolutionDialog = 0;
    settings.Build().m_Scenes = description.scenes;
    settings.Build().m_PreloadedPlugins = description.plugins;
    // Without any described device the list stays empty, which leaves the choice to the player.
    for (int32_t api : description.graphicsAPIs)
        settings.Build().m_GraphicsAPIs.push_back(api);
    // The built-in levels, except that none forces anisotropic filtering: each
    // texture keeps its own level, as the demo's pictures are checked against
    // plainly filtered references. Mesa's software sampler blurs even a texture
    // drawn one texel a pixel once its anisotropy is above 1 (the title, the
    // skin and the sprites drifted off their references), and the windowed demo
    // stalled in a single draw for minutes.
    for (QualitySettings::QualitySetting& level : settings.Quality().m_QualitySettings)
        if (level.anisotropicTextures == 2)
            level.anisotropicTextures = 1;
    // The set may come without a time manager, in which case the time settings are not stored.
    if (TimeManager* time = settings.Time())
    {
        time->SetFixedDeltaTime(description.fixedTimestep);
        time->SetMaximumDeltaTime(description.maximumTimestep);
        time->SetTimeScale(description.timeScale);
    }
    // The resource catalogue is written below whenever it lists anything.
    const bool listsResources = !description.resources.empty() || !description.textures.empty() || !description.shaders.empty() ||
                                !description.meshes.empty() || !description.materials.empty() || !description.procedurals.empty() ||
                                !description.audio.clips.empty() ||
                                !description.movies.empty() || !description.physicMaterials.empty() ||
                                !description.controllers.empty() || !description.overrideControllers.empty() ||
                                !description.avatars.empty();
    // Must agree with what follows: when an asset is listed, AddResourceCatalogue stores the
    // resource manager, and one from the set would be a second.
    if (listsResources)
        settings.LeaveOut(ManagerContext::kResourceManager);
    // With realtime GI the script mapper lists the GI debug overlay's shaders,
    // which lie in this file: it is written below with the scene's objects,
    // whose references to the file's own objects are stored as such.
    ScriptMapper* giMapper = nullptr;
    if (!description.giSystems.empty())
    {
        settings.LeaveOut(ManagerContext::kScriptMapper);
        // Made under the file's own instance ID and filled in two places: by the terrain's
        // shaders, when there is a terrain, and by the GI overlay's shaders at the end.
        giMapper = Produce<ScriptMapper>(instanceID(kGIScriptMapperLocal));
        giMapper->Reset();
    }
    // Taken after the calls to LeaveOut, so that the script managers follow directly behind the
    // managers that are stored.
    const int64_t scriptManagersLocal = kFirstManagerLocal + settings.GetCount();

    // The list of what will be written, with the local identifier of each object. Script
    // components with stored fields are kept apart, as they need type trees of their own.
    std::vector<std::pair<Object*, int64_t> > objects;
    // The render paths' built-in light shaders, named in the graphics settings.
    if (Object* graphicsObject = settings.Other(ManagerContext::kGraphicsSettings))
    {
        GraphicsSettings& graphics = *static_cast<GraphicsSettings*>(graphicsObject);
        // Pairs each shader file with its identifier and with the member of the graphics settings
        // that names it, so one loop can fill three different slots.
        const struct
        {
            const char* file;
            int64_t local;
            BuiltinShaderSettings GraphicsSettings::*slot;
        } lightShaders[] = {{"Internal-DeferredShading.shader", kDeferredShaderLocal, &GraphicsSettings::m_Deferred},
                            {"Internal-PrePassLighting.shader", kPrePassShaderLocal, &GraphicsSettings::m_LegacyDeferred},
                            {"Internal-DeferredReflections.shader", kDeferredReflectionsShaderLocal, &GraphicsSettings::m_DeferredReflections}};
        for (const auto& entry : lightShaders)
        {
            std::string text, error;
            // The folder is fixed when the builder is compiled, so the shaders do not have to lie
            // beside the description.
            if (!ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/" + entry.file, text, error))
                return Fail(error);
            Shader* shader = MakeShaderAsset(text, entry.file, instanceID(entry.local));
            if (shader == nullptr)
                return Fail(std::string("shader ") + entry.file + ": the shader class is not registered");
            objects.push_back({shader, entry.local});
            (graphics.*entry.slot).m_Shader = PPtr<Shader>(shader->GetInstanceID());
        }
    }
    // A terrain draws with the terrain shaders, which the shader name map
    // lists (the player finds them by name) and the graphics settings keep
    // included, "Nature/Terrain/Diffuse" among them (the terrain's fallback
    // message names it).
    const bool anyTerrain = std::any_of(description.objects.begin(), description.objects.end(), [](const DemoObject& o) { return o.hasTerrain; });
    if (anyTerrain)
    {
        // With realtime GI the name map is the file's own (giMapper).
        ScriptMapper* mapper = giMapper != nullptr ? giMapper : static_cast<ScriptMapper*>(settings.Other(ManagerContext::kScriptMapper));
        // Looked up again here because the terrain needs both managers, while the block above
        // passes over a missing one.
        GraphicsSettings* graphics = static_cast<GraphicsSettings*>(settings.Other(ManagerContext::kGraphicsSettings));
        if (mapper == nullptr || graphics == nullptr)
            return Fail("terrain: the build has no shader name map or graphics settings");
        for (int i = 0; i < TerrainBuild::kTerrainShaderFileCount; ++i)
        {
            const TerrainBuild::TerrainShaderFile& file = TerrainBuild::kTerrainShaderFiles[i];
            std::string text, error;
            if (!TerrainBuild::ReadTerrainShader(file, text, error))
                return Fail("terrain: " + error);
            // The position in the terrain's shader table decides the identifier, from 300020 on.
            const int64_t local = kFirstTerrainShaderLocal + i;
            Shader* shader = MakeShaderAsset(text, file.name, instanceID(local));
            if (shader == nullptr)
                return Fail("terrain: the shader class is not registered");
            objects.push_back({shader, local});
            // Registered twice: in the name map, where the player finds it by name, and among the
            // shaders that are to be kept in the build.
            mapper->AddBuiltinShader(file.name, PPtr<Shader>(shader->GetInstanceID()));
            graphics->m_AlwaysIncludedShaders.push_back(PPtr<Shader>(shader->GetInstanceID()));
        }
    }
    ResourceCatalogue catalogue;
    // An object of this file that the catalogue lists under the path.
    auto addResource = [&](Object* object, int64_t local, const std::string& resourcePath) {
        objects.push_back({object, local});
        ResourceCatalogue::Entry entry;
        entry.path = resourcePath;
        // File 0 is the file the catalogue itself lies in.
        entry.object.file = 0;
        entry.object.local = local;
        catalogue.entries.push_back(entry);
    };
    for (size_t index = 0; index < description.resources.size(); ++index)
    {
        const DemoResource& resource = description.resources[index];
        // First identifier of the kind plus the position in the description: the third text asset
        // is stored at 200002. The other assets follow the same rule.
        int64_t assetLocal = kFirstResourceLocal + static_cast<int64_t>(index);
        TextAsset* asset = Produce<TextAsset>(instanceID(assetLocal));
        asset->SetName(GetLastPathNameComponent(resource.path).c_str());
        asset->SetScript(resource.text);
        addResource(asset, assetLocal, resource.path);
    }
    for (size_t index = 0; index < description.textures.size(); ++index)
    {
        const DemoTexture& texture = description.textures[index];
        const int64_t assetLocal = kFirstTextureLocal + static_cast<int64_t>(index);
        std::string error;
        // The file's own instance ID, so that its materials can refer to the texture.
        Object* made = IsDemoPicture(texture.spec) ? MakeDemoPicture(texture.spec, instanceID(assetLocal), error)
                                                   : MakeTexture(texture.spec, error, instanceID(assetLocal));
        if (made == nullptr)
            return Fail("texture " + texture.path + ": " + error);
        // Listing and storing go together, so a texture that is written can also be loaded by its
        // path.
        addResource(made, assetLocal, texture.path);
    }
    for (size_t index = 0; index < description.shaders.size(); ++index)
    {
        const DemoShader& shader = description.shaders[index];
        const int64_t assetLocal = kFirstShaderLocal + static_cast<int64_t>(index);
        Shader* made = nullptr;
        if (shader.dependencyPath.empty())
            made = MakeShaderAsset(shader.text, GetLastPathNameComponent(shader.path), instanceID(assetLocal));
        else if ((made = Produce<Shader>(instanceID(assetLocal))) != nullptr)
        {
            // Built before its text is set, so that its dependency is found
            // among its own from the first parse on (here and in the player).
            made->Reset();
            made->SetName(GetLastPathNameComponent(shader.path).c_str());
            // Set before the text, like the dependency list, so that the first parse already sees
            // both.
            made->SetShaderIsBaked(true);
            made->GetDependencies().push_back(
                PPtr<Shader>(instanceID(kFirstShaderLocal + static_cast<int64_t>(FindDescribed(description.shaders, shader.dependencyPath)))));
            made->SetScriptDontDirty(shader.text);
        }
        // Covers both ways of making the shader, since each leaves null when the class is not
        // registered.
        if (made == nullptr)
            return Fail("shader " + shader.path + ": the shader class is not registered");
        addResource(made, assetLocal, shader.path);
    }
    for (size_t index = 0; index < description.meshes.size(); ++index)
    {
        const DemoMesh& mesh = description.meshes[index];
        const int64_t assetLocal = kFirstMeshLocal + static_cast<int64_t>(index);
        std::string error;
        // The file's own instance ID, so that its objects can refer to the mesh.
        Object* made = MakeShapeMesh(mesh.spec, error, instanceID(assetLocal));
        if (made == nullptr)
            return Fail("mesh " + mesh.path + ": " + error);
        addResource(made, assetLocal, mesh.path);
    }
    for (size_t index = 0; index < description.giQuads.size(); ++index)
    {
        const int64_t assetLocal = kFirstGIMeshLocal + static_cast<int64_t>(index);
        Mesh* made = MakeDemoGIQuadMesh(description.giQuads[index], instanceID(assetLocal));
        if (made == nullptr)
            return Fail("gi-quad " + description.giQuads[index].object + ": the mesh class is not registered");
        // Stored without an entry in the catalogue: the rectangle's renderer refers to the mesh by
        // its identifier, and nothing loads it by path.
        objects.push_back({made, assetLocal});
    }
    for (size_t index = 0; index < description.materials.size(); ++index)
    {
        const DemoMaterial& material = description.materials[index];
        const int64_t assetLocal = kFirstMaterialLocal + static_cast<int64_t>(index);
        // A copy, as the description is constant and the shader and texture IDs are filled in
        // here. The reader has checked the paths, so the indices are valid.
        MaterialSpec spec = material.spec;
        spec.shader = instanceID(kFirstShaderLocal + FindDescribed(description.shaders, material.shaderPath));
        // A texture or a movie texture.
        for (MaterialSpec::TextureEntry& texture : spec.textures)
        {
            // Still textures are searched first, so one with the same path as a movie is taken in
            // preference to it.
            const int still = FindDescribed(description.textures, texture.source);
            texture.texture = still >= 0 ? instanceID(kFirstTextureLocal + still)
                                         : instanceID(kFirstMovieLocal + FindDescribed(description.movies, texture.source));
        }
        std::string error;
        // The material is made without a given instance ID. Renderers refer to the place it is
        // stored at, which assetLocal decides.
        Object* made = MakeMaterialAsset(spec, error);
        if (made == nullptr)
            return Fail("material " + material.path + ": " + error);
        addResource(made, assetLocal, material.path);
    }
    for (size_t index = 0; index < description.procedurals.size(); ++index)
    {
        const DemoProcedural& spec = description.procedurals[index];
        // Ten identifiers apart: the second procedural material starts at 306010, with its
        // material at 306011.
        const int64_t base = kFirstProceduralLocal + 10 * static_cast<int64_t>(index);
        std::string error;
        if (!MakeDemoProcedural(spec, instanceID(kFirstShaderLocal + FindDescribed(description.shaders, spec.shaderPath)), instanceID, base, objects, error))
            return Fail("procedural " + spec.path + ": " + error);
        // The material and its archive are listed: an asset that keeps its
        // lasting identity is integrated while the scene is read, in
        // identifier order, so the archive is there when the material awakes
        // and the scene's load waits for the generation that awake asks for.
        Object* material = objects.back().first;
        // With the material taken off, the list ends with the archive and its textures. For two
        // outputs the archive is the third from the end, at size - 2 - 1. Only the textures stay
        // where they are.
        objects.pop_back();
        Object* archive = objects[objects.size() - spec.outputs.size() - 1].first;
        objects.erase(objects.end() - static_cast<std::ptrdiff_t>(spec.outputs.size()) - 1);
        // The archive gets a path of its own next to the material's, so that both have an entry in
        // the catalogue.
        addResource(archive, base, spec.path + ".sbsar");
        addResource(material, base + 1, spec.path);
    }
    // The clips' samples go into a resource file beside this one, which the
    // player opens by its name relative to the data folder.
    const std::string audioResource = "sharedassets0.resource";
    // Shared by the clips: each is given the same buffer, and the result is written to one file
    // further down.
    std::vector<uint8_t> audioBytes;
    for (size_t index = 0; index < description.audio.clips.size(); ++index)
    {
        const AudioClipSpec& clip = description.audio.clips[index];
        const int64_t assetLocal = kFirstAudioClipLocal + static_cast<int64_t>(index);
        std::string error;
        Object* made = MakeAudioClip(clip, audioResource, audioBytes, instanceID(assetLocal), error);
        if (made == nullptr)
            return Fail("audio clip " + clip.path + ": " + error);
        addResource(made, assetLocal, clip.path);
    }
    for (size_t index = 0; index < description.movies.size(); ++index)
    {
        const MovieSpec& movie = description.movies[index];
        const int64_t assetLocal = kFirstMovieLocal + static_cast<int64_t>(index);
        // -1 without a sound, which becomes an instance ID of 0, the empty reference.
        const int clip = movie.soundClip.empty() ? -1 : description.audio.ClipIndex(movie.soundClip);
        std::string error;
        Object* made = MakeMovieTexture(movie, instanceID(assetLocal), clip >= 0 ? instanceID(kFirstAudioClipLocal + clip) : 0, error);
        if (made == nullptr)
            return Fail("movie " + movie.path + ": " + error);
        addResource(made, assetLocal, movie.path);
    }
    for (size_t index = 0; index < description.physicMaterials.size(); ++index)
    {
        const DemoPhysicMaterial& spec = description.physicMaterials[index];
        const int64_t assetLocal = kFirstPhysicMaterialLocal + static_cast<int64_t>(index);
        PhysicMaterial* material = Produce<PhysicMaterial>(instanceID(assetLocal));
        material->Reset();
        // Takes what follows the last slash. Without a slash rfind returns npos, and npos + 1
        // wraps to 0, so the whole path is the name.
        material->SetName(spec.path.substr(spec.path.rfind('/') + 1).c_str());
        material->SetDynamicFriction(spec.dynamicFriction);
        material->SetStaticFriction(spec.staticFriction);
        material->SetBounciness(spec.bounciness);
        material->SetFrictionCombine(spec.frictionCombine);
        material->SetBounceCombine(spec.bounceCombine);
        addResource(material, assetLocal, spec.path);
    }
    for (size_t index = 0; index < description.animationClips.size(); ++index)
    {
        const int64_t assetLocal = kFirstAnimationClipLocal + static_cast<int64_t>(index);
        const auto bound = description.boundClips.find(description.animationClips[index].path);
        // A clip that was described as a bound one has its contents here; the entry in
        // animationClips holds nothing but the path. Both kinds keep the identifier of their
        // position in that list.
        if (bound != description.boundClips.end())
        {
            std::string error;
            Object* clip = MakeBoundClipObject(bound->second, instanceID(assetLocal), error);
            if (clip == nullptr)
                return Fail("bound-clip " + bound->first + ": " + error);
            objects.push_back({clip, assetLocal});
            continue;
        }
        Object* clip = MakeLegacyClip(description.animationClips[index], instanceID(assetLocal));
        if (clip == nullptr)
            return Fail("animation-clip " + description.animationClips[index].path + ": the clip class is not registered");
        // Clips are not listed in the catalogue. Controllers and animation components reach them
        // by identifier.
        objects.push_back({clip, assetLocal});
    }
    for (size_t index = 0; index < description.billboards.size(); ++index)
    {
        const DemoBillboardAsset& spec = description.billboards[index];
        const int64_t assetLocal = kFirstBillboardLocal + static_cast<int64_t>(index);
        // The material's identifier, worked out from its index; the reader has refused billboards
        // with an unknown material.
        const int material = instanceID(kFirstMaterialLocal + FindDescribed(description.materials, spec.material));
        Object* asset = MakeDemoBillboardAsset(spec, instanceID(assetLocal), material);
        if (asset == nullptr)
            return Fail("billboard " + spec.path + ": the billboard asset class is not registered");
        objects.push_back({asset, assetLocal});
    }
    auto clipReference = [&](const std::string& clipPath) {
        // The reader has checked that the path is described, so the index is not negative. Bound
        // and legacy clips share the range.
        return PPtr<AnimationClip>(instanceID(kFirstAnimationClipLocal + FindDescribed(description.animationClips, clipPath)));
    };
    auto controllerReference = [&](const std::string& controllerPath) {
        // A plain controller is looked for first. -1 means that the path belongs to an override,
        // whose range begins at 299300.
        const int plain = FindDescribed(description.controllers, controllerPath);
        return PPtr<RuntimeAnimatorController>(
            instanceID(plain >= 0 ? kFirstControllerLocal + plain
                                  : kFirstOverrideControllerLocal + FindDescribed(description.overrideControllers, controllerPath)));
    };
    // Counts across all the controllers, because their behaviours share one range of identifiers.
    size_t controllerBehaviours = 0;
    for (size_t index = 0; index < description.controllers.size(); ++index)
    {
        const DemoController& spec = description.controllers[index];
        const int64_t assetLocal = kFirstControllerLocal + static_cast<int64_t>(index);
        AnimatorController* controller = Produce<AnimatorController>(instanceID(assetLocal));
        if (controller == nullptr)
            return Fail("controller " + spec.path + ": the controller class is not registered");
        controller->SetName(GetLastPathNameComponent(spec.path).c_str());
        std::unique_ptr<animatortest::TextController> made = animatortest::ControllerFromText(spec.text);
        AnimationClipVector clips;
        // The order is kept, as the state machine refers to its clips by their position in this
        // list.
        for (const std::string& clip : spec.clips)
            clips.push_back(clipReference(clip));
        StateMachineBehaviourVector behaviours(kMemDynamicArray);
        StateMachineBehaviourVectorDescription behaviourIndex;
        // Behaviours are attached to the first state machine alone; without any machine the
        // pointer is null, and a described behaviour is refused below.
        const kinetra::statemachine::StateMachineConstant* machine =
            made->constant->m_StateMachineCount > 0 ? made->constant->m_StateMachineArray.Get()[0].Get() : nullptr;
        for (const auto& attached : spec.behaviours)
        {
            auto state = made->description.stateIndex.find(attached.first);
            // The name must be known to the text, and its index must lie inside the built machine,
            // before the state is read from it.
            if (machine == nullptr || state == made->description.stateIndex.end() || state->second >= machine->m_StateConstantCount)
                return Fail("controller " + spec.path + ": a behaviour names no state of the machine: " + attached.first);
            // The state's path identifier is the key under which the behaviour is found again,
            // together with the layer.
            const uint32_t stateID = machine->State(state->second).m_FullPathID;
            if (behaviourIndex.Find(stateID, 0) != nullptr)
                return Fail("controller " + spec.path + ": a state takes one behaviour here: " + attached.first);
            const std::vector<std::string> parts = statemachinetext::Split(attached.second, ':');
            // Two identifiers per behaviour, the script and then the behaviour itself: the third
            // one in the description gets 428104 and 428105.
            const int64_t scriptLocal = kFirstControllerBehaviourLocal + 2 * static_cast<int64_t>(controllerBehaviours);
            MonoScript* script = Produce<MonoScript>(instanceID(scriptLocal));
            script->Reset();
            script->SetName(parts[2].c_str());
            // The statement gives assembly, namespace and class, while SetNames takes them the
            // other way round.
            script->SetNames(parts[2], parts[1], parts[0]);
            objects.push_back({script, scriptLocal});
            MonoBehaviour* behaviour = Produce<MonoBehaviour>(instanceID(scriptLocal + 1));
            behaviour->Reset();
            behaviour->SetName(parts[2].c_str());
            behaviour->SetScriptReferenceInternal(PPtr<MonoScript>(script));
            objects.push_back({behaviour, scriptLocal + 1});
            ++controllerBehaviours;
            // One range per state, each of its one behaviour, on layer 0.
            StateRange range;
            // Two levels of indices: the range points into the index list, and the index list
            // points into the behaviours. Both lists grow by one entry here, so the positions are
            // read before anything is added.
            range.m_StartIndex = static_cast<uint32_t>(behaviourIndex.m_StateMachineBehaviourIndices.size());
            range.m_Count = 1;
            behaviourIndex.m_StateMachineBehaviourIndices.push_back(static_cast<uint32_t>(behaviours.size()));
            behaviours.push_back(PPtr<MonoBehaviour>(behaviour));
            behaviourIndex.m_StateMachineBehaviourRanges.push_back({StateKey{stateID, 0}, range});
            // Sorted again after each addition, so the lookup of the next behaviour works on
            // ordered ranges.
            behaviourIndex.SortRanges();
        }
        controller->SetRuntimeData(made->constant, made->tos, clips, behaviours, behaviourIndex);
        // The controller accepts or rejects the data in the call above; a missing asset afterwards
        // is the sign that it was rejected.
        if (controller->GetAsset() == nullptr)
            return Fail("controller " + spec.path + ": the state machine does not make a valid controller");
        addResource(controller, assetLocal, spec.path);
    }
    for (size_t index = 0; index < description.overrideControllers.size(); ++index)
    {
        const DemoOverrideController& spec = description.overrideControllers[index];
        const int64_t assetLocal = kFirstOverrideControllerLocal + static_cast<int64_t>(index);
        AnimatorOverrideController* controller = Produce<AnimatorOverrideController>(instanceID(assetLocal));
        if (controller == nullptr)
            return Fail("override-controller " + spec.path + ": the class is not registered");
        controller->SetName(GetLastPathNameComponent(spec.path).c_str());
        // The base may be a plain controller or an earlier override.
        controller->m_Controller = controllerReference(spec.basePath);
        for (const auto& pair : spec.pairs)
            controller->m_Clips.push_back(AnimationClipOverride{clipReference(pair.first), clipReference(pair.second)});
        addResource(controller, assetLocal, spec.path);
    }
    for (size_t index = 0; index < description.avatars.size(); ++index)
    {
        const DemoAvatar& spec = description.avatars[index];
        const int64_t assetLocal = kFirstAvatarLocal + static_cast<int64_t>(index);
        Avatar* avatar = Produce<Avatar>(instanceID(assetLocal));
        if (avatar == nullptr)
            return Fail("avatar " + spec.path + ": the avatar class is not registered");
        avatar->SetName(GetLastPathNameComponent(spec.path).c_str());
        // The rig lives only while the avatar is built from it.
        const std::vector<animatortest::RigJoint> joints = spec.humanoid ? animatortest::HumanoidJoints() : animatortest::ChainJoints(4);
        HumanDescription human = spec.humanoid ? animatortest::HumanoidDescription(joints) : HumanDescription();
        // Empty for the humanoid and for a generic avatar whose statement names no bone.
        human.rootMotionBoneName = spec.rootMotionBone;
        Vezod::GameObject& rig = animatortest::BuildRig(joints);
        const std::string error = AvatarBuilder::BuildAvatar(
            *avatar, rig, human,
            spec.humanoid ? AvatarBuilder::Options() : AvatarBuilder::Options(AvatarBuilder::kAvatarTypeGeneric, true, false));
        // Destroyed before the error is looked at, so the rig's objects go away on failure as
        // well.
        animatortest::DestroyRig(rig);
        if (!error.empty())
            return Fail("avatar " + spec.path + ": " + error);
        addResource(avatar, assetLocal, spec.path);
    }
    if (!audioBytes.empty())
    {
        // The file is put beside mainData, under the bare name that the clips were given.
        std::ofstream resource(AppendPathName(DeleteLastPathNameComponent(path), audioResource), std::ios::binary);
        resource.write(reinterpret_cast<const char*>(audioBytes.data()), static_cast<std::streamsize>(audioBytes.size()));
        // Tested after writing, which also catches a file that could not be opened.
        if (!resource)
            return Fail("cannot write the audio resource file");
    }
    // Kept for the GI step near the end, which writes its results into these settings. The reader
    // refuses a gi-system without gi-settings, so the pointer is set whenever that step runs.
    LightmapSettings* lightmaps = nullptr;
    if (description.giSettings)
    {
        // A level manager of the first scene: loading the scene makes it the
        // active one, and DynamicGI reads its GI settings.
        lightmaps = Produce<LightmapSettings>(instanceID(kLightmapSettingsLocal));
        lightmaps->Reset();
        // Replaces two of the values that Reset has just given; the remaining GI settings keep
        // their defaults.
        lightmaps->GetGISettings().m_IndirectOutputScale = description.indirectScale;
        lightmaps->GetGISettings().m_TemporalCoherenceThreshold = description.updateThreshold;
        objects.push_back({lightmaps, kLightmapSettingsLocal});
    }
    if (description.navMeshFloor || !description.navMeshAreas.empty())
    {
        // The floor and the further areas baked together into navigation
        // tiles, named by the scene's navigation settings, which load them
        // with the scene.
        const float half = 0.5f * description.navMeshFloorSize;
        const float y = description.navMeshFloorHeight;
        // Floor and areas go into one geometry, so the bake sees them together. Each rectangle is
        // given by two corners and the height of its four corners.
        NavBuild::BakeGeometry floor;
        if (description.navMeshFloor)
            floor.AddQuad(-half, -half, half, half, y, y, y, y);
        for (const std::array<float, 5>& area : description.navMeshAreas)
            floor.AddQuad(area[0], area[1], area[2], area[3], area[4], area[4], area[4], area[4]);
        const NavBuild::BakeSettings bakeSettings;
        const NavBuild::BakeResult bake = NavBuild::BakeTiles(floor, bakeSettings);
        // A bake without an error but also without tiles is refused too, since the scene would
        // have no walkable ground.
        if (!bake.error.empty() || bake.tiles.empty())
            return Fail("navmesh-floor and navmesh-area: the bake failed: " + bake.error);
        NavMeshData* data = Produce<NavMeshData>(instanceID(kNavMeshDataLocal));
        data->SetName("NavMesh");
        NavMeshData::Fields& fields = data->GetFieldsForWriting();
        // The parameters of the bake are stored with the tiles, so that both describe the same
        // agent and cell size.
        fields.m_NavMeshParams = NavMeshParams{bake.tileSize, bakeSettings.agentHeight, bakeSettings.agentRadius, bakeSettings.agentClimb,
                                               bakeSettings.cellSize};
        // Each tile is turned into a block of bytes and copied into an entry of its own.
        for (const NavBuild::BakedTile& tile : bake.tiles)
        {
            const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(tile.tile);
            fields.m_NavMeshTiles.emplace_back();
            fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
        }
        objects.push_back({data, kNavMeshDataLocal});
        NavMeshSettings* settings = Produce<NavMeshSettings>(instanceID(kNavMeshSettingsLocal));
        // The settings are the scene's part and refer to the data, which is stored separately
        // under its own identifier.
        settings->SetNavMeshData(data);
        objects.push_back({settings, kNavMeshSettingsLocal});
    }
    if (!description.skyShaderText.empty())
    {
        Shader* sky = MakeShaderAsset(description.skyShaderText, "Sky", instanceID(kSkyShaderLocal));
        if (sky == nullptr)
            return Fail("sky: the shader class is not registered");
        objects.push_back({sky, kSkyShaderLocal});
        MaterialSpec spec;
        spec.name = "Sky";
        // Refers to the shader just made by the place it will have in the file.
        spec.shader = instanceID(kSkyShaderLocal);
        std::string error;
        Object* material = MakeMaterialAsset(spec, error);
        if (material == nullptr)
            return Fail("sky material: " + error);
        objects.push_back({material, kSkyMaterialLocal});
    }
    // Any of the three is enough. A sky alone therefore also brings the fog and ambient settings
    // of the record, with their defaults.
    if (description.renderSettings.fog || description.renderSettings.ambient || !description.skyShaderText.empty())
    {
        // The first scene's fog, ambient light and sky, a level manager like
        // the lightmap settings.
        RenderSettings* renderSettings = MakeRenderSettings(description.renderSettings, instanceID(kRenderSettingsLocal));
        if (!description.skyShaderText.empty())
            renderSettings->SetSkyboxMaterialInstanceID(instanceID(kSkyMaterialLocal));
        objects.push_back({renderSettings, kRenderSettingsLocal});
    }
    // Each reflection probe's game object, transform and probe.
    for (size_t index = 0; index < description.reflectionProbes.size(); ++index)
    {
        const DemoReflectionProbe& spec = description.reflectionProbes[index];
        // Three identifiers per probe: 340010 is the first probe's game object, 340011 its
        // transform and 340012 the probe itself.
        const int64_t first = kFirstReflectionProbeLocal + 3 * static_cast<int64_t>(index);
        Vezod::GameObject* owner = Produce<Vezod::GameObject>(instanceID(first));
        Transform* transform = Produce<Transform>(instanceID(first + 1));
        owner->SetName(spec.object.c_str());
        owner->SetSelfActiveInternal(true);
        Vezod::GameObject::AddComponentInternal(*owner, *transform);
        transform->SetLocalPositionOnCompareWithoutNotification(spec.position);
        ReflectionProbe* probe = Produce<ReflectionProbe>(instanceID(first + 2));
        probe->Reset();
        // Realtime, and rendered on request only, so the probe shows nothing of the scene until a
        // script asks for it.
        probe->m_Mode = ReflectionProbe::kModeRealtime;
        probe->m_RefreshMode = ReflectionProbe::kRefreshOnRequest;
        probe->m_TimeSlicingMode = static_cast<ReflectionProbe::TimeSlicingMode>(spec.slicing);
        probe->m_Resolution = spec.resolution;
        probe->m_BoxSize = spec.size;
        Vezod::GameObject::AddComponentInternal(*owner, *probe);
        objects.push_back({owner, first});
        objects.push_back({transform, first + 1});
        objects.push_back({probe, first + 2});
    }
    // Mixers, and the instance IDs of their groups by "<mixer>/<group>".
    std::map<std::string, int> mixerGroups;
    // Remembered apart from the other objects, because these are destroyed at the end.
    std::vector<Object*> mixerObjects;
    int64_t mixerLocal = kFirstMixerLocal;
    for (const MixerSpec& mixer : description.audio.mixers)
    {
        std::string error;
        std::vector<int> groupIDs;
        // The callback hands out the next identifier each time it is called, since the number of
        // objects a mixer needs is not known beforehand.
        std::vector<Object*> made = MakeMixerObjects(mixer, [&]() { return instanceID(mixerLocal++); }, groupIDs, error);
        if (!error.empty())
            return Fail(error);
        // Worked back from the end: five objects that moved the counter to 310005 began at 310000.
        // This holds because one identifier is drawn per object, in the order of the returned
        // list.
        int64_t first = mixerLocal - int64_t(made.size());
        for (size_t index = 0; index < made.size(); ++index)
            objects.push_back({made[index], first + int64_t(index)});
        mixerObjects.insert(mixerObjects.end(), made.begin(), made.end());
        // The key joins mixer and group, such as "Main/Music", which is how an audio source names
        // its output.
        for (size_t group = 0; group < groupIDs.size(); ++group)
            mixerGroups[mixer.name + "/" + mixer.groups[group].name] = groupIDs[group];
    }
    // Filled as the objects are made. Children and off-mesh links look up transforms in it, and
    // the reader's rule of "described before" is what makes the entries exist.
    std::map<std::string, Transform*> transforms;
    std::map<std::string, Vezod::GameObject*> gameObjectsByName;
    // The mesh and billboard renderers made so far, by object: LOD groups name them.
    std::map<std::string, int> renderersByName;
    // One script asset per class, however many components use it. The key has the form
    // assembly:namespace:class, and the number is the identifier of the asset.
    std::map<std::string, std::pair<MonoScript*, int64_t> > scripts;
    // Script components with stored fields, each with a type tree of its own
    // (its engine part and its stored fields): the player reads them
    // tolerantly, and a script field without a stored value keeps its default.
    struct FieldComponent
    {
        // The four members are the arguments of AddScriptComponentWithFields, which is called once
        // the name space is active.
        MonoBehaviour* behaviour;
        int64_t local;
        int64_t scriptLocal;
        // Points into the description, which outlives the writing.
        const std::vector<ScriptFieldValue>* fields;
    };
    std::vector<FieldComponent> fieldComponents;
    int64_t scriptLocal = kFirstScriptLocal;
    // Joints are numbered in a range of their own, so that adding one does not move the
    // identifiers of the components behind it.
    int64_t jointLocal = kFirstJointLocal;
    // The 2D rigid bodies made so far, by object: the 2D joints name them.
    std::map<std::string, int64_t> body2DLocals;
    // The particle systems made so far, by object: sub-emitter slots name them.
    std::map<std::string, int64_t> particleLocals;
    // The realtime-GI rectangles' renderers and their objects' positions.
    std::vector<DemoGIRenderer> giRenderers;
    // One position per rectangle, in the order of the rectangles rather than of the objects.
    std::vector<Vector3f> giPositions(description.giQuads.size(), Vector3f(0.0f, 0.0f, 0.0f));
    // The running number of the scene. It moves on with each object stored and jumps to an
    // object's own range for the time that object is written.
    int64_t local = kFirstSceneLocal;
    for (const DemoObject& demo : description.objects)
    {
        // An object placed at its own identifiers leaves the sequence where it was.
        const int64_t sequenceLocal = local;
        if (demo.firstLocal > 0)
            local = demo.firstLocal;
        // The game object takes the first number and its transform the second; an object with
        // "locals 350000" has its transform at 350001.
        Vezod::GameObject* gameObject = Produce<Vezod::GameObject>(instanceID(local));
        Transform* transform = Produce<Transform>(instanceID(local + 1));
        gameObject->SetName(demo.name.c_str());
        gameObject->SetSelfActiveInternal(demo.active);
        gameObject->SetLayer(demo.layer);
        Vezod::GameObject::AddComponentInternal(*gameObject, *transform);
        transform->SetLocalPositionOnCompareWithoutNotification(demo.position);
        // Described angles are in degrees and the conversion wants radians: 180 becomes about
        // 3.14159.
        const float kDegreesToRadians = 3.1415927f / 180.0f;
        transform->SetLocalRotationOnCompareWithoutNotification(EulerToQuaternion(demo.rotation * kDegreesToRadians));
        if (!demo.parent.empty())
        {
            // The reader accepts a parent only when it is described earlier, so its transform is
            // already in the map.
            Transform* parent = transforms[demo.parent];
            transform->SetParentInternal(parent);
            // Both directions are set here, the child's parent and the parent's list of children,
            // as the file stores the two sides.
            parent->GetChildrenInternal().push_back(transform);
        }
        transforms[demo.name] = transform;
        gameObjectsByName[demo.name] = gameObject;
        objects.push_back({gameObject, local});
        objects.push_back({transform, local + 1});
        // From here each component that is present takes the next number. The blocks share a
        // pattern: produce, reset, set the described values, attach to the game object, list for
        // writing, step on. Moving a block changes the identifiers of the components after it.
        local += 2;
        if (demo.hasBody)
        {
            // Stored before the actor exists: the setters keep the values.
            Rigidbody* body = Produce<Rigidbody>(instanceID(local));
            body->Reset();
            body->SetMass(demo.body.mass);
            body->SetDrag(demo.body.drag);
            body->SetAngularDrag(demo.body.angularDrag);
            body->SetUseGravity(demo.body.useGravity);
            body->SetIsKinematic(demo.body.isKinematic);
            // The cast is covered by the reader, which lets only 0 to 2 through.
            body->SetInterpolation(static_cast<RigidbodyInterpolation>(demo.body.interpolate));
            body->SetConstraints(demo.body.constraints);
            body->SetCollisionDetectionMode(demo.body.collisionDetection);
            Vezod::GameObject::AddComponentInternal(*gameObject, *body);
            objects.push_back({body, local});
            ++local;
        }
        for (const DemoCollider& spec : demo.colliders)
        {
            // Stored before any shape exists: the setters keep the values.
            Collider* collider = nullptr;
            // Each branch sets what its shape has; the trigger flag and the material are common
            // and are set through the base pointer afterwards.
            if (spec.classID == kBoxColliderClassID)
            {
                BoxCollider* box = Produce<BoxCollider>(instanceID(local));
                box->Reset();
                box->SetSize(spec.size);
                box->SetCenter(spec.center);
                collider = box;
            }
            else if (spec.classID == kSphereColliderClassID)
            {
                SphereCollider* sphere = Produce<SphereCollider>(instanceID(local));
                sphere->Reset();
                sphere->SetRadius(spec.radius);
                sphere->SetCenter(spec.center);
                collider = sphere;
            }
            else
            {
                CapsuleCollider* capsule = Produce<CapsuleCollider>(instanceID(local));
                capsule->Reset();
                capsule->SetRadius(spec.radius);
                capsule->SetHeight(spec.height);
                // Only the capsule has a direction and a height. The values were limited by the
                // reader.
                capsule->SetDirection(spec.direction);
                capsule->SetCenter(spec.center);
                collider = capsule;
            }
            // Shared by the three shapes, whose common base is enough for what follows.
            collider->SetIsTrigger(spec.trigger);
            if (!spec.material.empty())
                collider->SetMaterial(PPtr<Object>(instanceID(kFirstPhysicMaterialLocal + FindDescribed(description.physicMaterials, spec.material))));
            Vezod::GameObject::AddComponentInternal(*gameObject, *collider);
            objects.push_back({collider, local});
            ++local;
        }
        if (demo.hasBody2D)
        {
            // Stored before the body exists: the setters keep the values.
            Rigidbody2D* body = Produce<Rigidbody2D>(instanceID(local));
            // Noted for the 2D joints of later objects, which name this body through its object.
            body2DLocals[demo.name] = local;
            body->Reset();
            body->SetMass(demo.body2D.mass);
            body->SetGravityScale(demo.body2D.gravityScale);
            body->SetIsKinematic(demo.body2D.isKinematic);
            Vezod::GameObject::AddComponentInternal(*gameObject, *body);
            objects.push_back({body, local});
            ++local;
        }
        for (const DemoCollider2D& spec : demo.colliders2D)
        {
            // Stored before any fixture exists: the setters keep the values.
            Collider2D* collider = nullptr;
            // As with the 3D shapes, the branches differ in their geometry and meet again for the
            // offset and the flags.
            if (spec.classID == kBoxCollider2DClassID)
            {
                BoxCollider2D* box = Produce<BoxCollider2D>(instanceID(local));
                box->Reset();
                box->SetSize(spec.size);
                collider = box;
            }
            else if (spec.classID == kCircleCollider2DClassID)
            {
                CircleCollider2D* circle = Produce<CircleCollider2D>(instanceID(local));
                circle->Reset();
                circle->SetRadius(spec.radius);
                collider = circle;
            }
            else if (spec.classID == kEdgeCollider2DClassID)
            {
                EdgeCollider2D* edge = Produce<EdgeCollider2D>(instanceID(local));
                edge->Reset();
                // The points are passed as a pointer and a count. The reader has made sure of at
                // least two of them, unless the statement gave no points.
                edge->SetPoints(spec.points.data(), spec.points.size());
                collider = edge;
            }
            else
            {
                PolygonCollider2D* polygon = Produce<PolygonCollider2D>(instanceID(local));
                polygon->Reset();
                polygon->GetPoly().SetPoints(spec.points.data(), spec.points.size());
                collider = polygon;
            }
            collider->SetOffsetWithoutRebuild(spec.offset);
            collider->SetIsTrigger(spec.trigger);
            // The flag is set on all 2D colliders of an object that has an effector, and cleared
            // on those of an object without one.
            collider->SetUsedByEffector(demo.effector2D.classID != 0);
            Vezod::GameObject::AddComponentInternal(*gameObject, *collider);
            objects.push_back({collider, local});
            ++local;
        }
        if (demo.hasConstantForce2D)
        {
            // The three values are independent: a world force, a force relative to the body, and a
            // torque.
            ConstantForce2D* force = Produce<ConstantForce2D>(instanceID(local));
            force->Reset();
            force->SetForce(demo.constantForce2D.force);
            force->SetRelativeForce(demo.constantForce2D.relativeForce);
            force->SetTorque(demo.constantForce2D.torque);
            Vezod::GameObject::AddComponentInternal(*gameObject, *force);
            objects.push_back({force, local});
            ++local;
        }
        for (const DemoJoint2D& spec : demo.joints2D)
        {
            // Stored before any Box2D joint exists: the setters keep the values.
            AnchoredJoint2D* joint = nullptr;
            // Motor and limits belong to the joint's own class and are set in the branches;
            // anchors and the connected body are common to both classes.
            if (spec.classID == kHingeJoint2DClassID)
            {
                HingeJoint2D* hinge = Produce<HingeJoint2D>(instanceID(local));
                hinge->Reset();
                // Without a described motor the hinge keeps what Reset gave it. Setting an unused
                // motor is avoided so that the stored joint stays at its defaults.
                if (spec.useMotor)
                {
                    JointMotor2D motor;
                    motor.m_MotorSpeed = spec.motorSpeed;
                    motor.m_MaximumMotorForce = spec.motorForce;
                    hinge->SetMotor(motor);
                }
                if (spec.useLimits)
                {
                    // Lower and upper angle come from x and y of the described pair.
                    JointAngleLimits2D limits;
                    limits.m_LowerAngle = spec.limits.x;
                    limits.m_UpperAngle = spec.limits.y;
                    hinge->SetLimits(limits);
                }
                joint = hinge;
            }
            else
            {
                WheelJoint2D* wheel = Produce<WheelJoint2D>(instanceID(local));
                wheel->Reset();
                if (spec.useMotor)
                {
                    JointMotor2D motor;
                    motor.m_MotorSpeed = spec.motorSpeed;
                    motor.m_MaximumMotorForce = spec.motorForce;
                    wheel->SetMotor(motor);
                }
                joint = wheel;
            }
            joint->SetAnchor(spec.anchor);
            joint->SetConnectedAnchor(spec.connectedAnchor);
            // The connected object was required to come earlier and to have a 2D body, so its
            // identifier is in the map and the body itself is already in memory.
            if (!spec.connected.empty())
                joint->SetConnectedBody(PPtr<Rigidbody2D>(static_cast<Rigidbody2D*>(Object::IDToPointer(instanceID(body2DLocals[spec.connected])))));
            Vezod::GameObject::AddComponentInternal(*gameObject, *joint);
            objects.push_back({joint, local});
            ++local;
        }
        if (demo.effector2D.classID != 0)
        {
            const DemoEffector2D& spec = demo.effector2D;
            Effector2D* effector = nullptr;
            // The branches set what their class has; magnitude and drag appear in two of them,
            // because the area and the point effector share no common setter here.
            if (spec.classID == kPlatformEffector2DClassID)
            {
                PlatformEffector2D* platform = Produce<PlatformEffector2D>(instanceID(local));
                platform->Reset();
                platform->SetSurfaceArc(spec.arc);
                effector = platform;
            }
            else if (spec.classID == kSurfaceEffector2DClassID)
            {
                SurfaceEffector2D* surface = Produce<SurfaceEffector2D>(instanceID(local));
                surface->Reset();
                surface->SetSpeed(spec.speed);
                effector = surface;
            }
            else if (spec.classID == kAreaEffector2DClassID)
            {
                AreaEffector2D* area = Produce<AreaEffector2D>(instanceID(local));
                area->Reset();
                // The angle gives the direction of the force, the magnitude its strength.
                area->SetForceAngle(spec.angle);
                area->SetForceMagnitude(spec.magnitude);
                area->SetDrag(spec.drag);
                effector = area;
            }
            else
            {
                PointEffector2D* point = Produce<PointEffector2D>(instanceID(local));
                point->Reset();
                point->SetForceMagnitude(spec.magnitude);
                point->SetDrag(spec.drag);
                effector = point;
            }
            Vezod::GameObject::AddComponentInternal(*gameObject, *effector);
            objects.push_back({effector, local});
            ++local;
        }
        if (demo.hasWindZone)
        {
            WindZone* zone = Produce<WindZone>(instanceID(local));
            // Reset first, then the described values on top, the order used throughout for
            // components.
            zone->Reset();
            zone->SetMode(demo.windZone.mode);
            zone->SetRadius(demo.windZone.radius);
            zone->SetWindMain(demo.windZone.main);
            zone->SetWindTurbulence(demo.windZone.turbulence);
            zone->SetWindPulseMagnitude(demo.windZone.pulseMagnitude);
            zone->SetWindPulseFrequency(demo.windZone.pulseFrequency);
            Vezod::GameObject::AddComponentInternal(*gameObject, *zone);
            objects.push_back({zone, local});
            ++local;
        }
        if (demo.hasTree)
        {
            // Stays null without "wind-asset", and the tree then stores an empty reference.
            SpeedTreeWindAsset* asset = nullptr;
            if (demo.treeWindAsset)
            {
                asset = Produce<SpeedTreeWindAsset>(instanceID(local));
                asset->SetName((demo.name + "Wind").c_str());
                // Oscillating channels, so that the trees' times move.
                for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
                    for (int sample = 0; sample < SpeedTreeWind::kCurveSamples; ++sample)
                        asset->GetWind().m_sParams.m_afOscillation[c][sample] = 0.5f + 0.1f * float(c);
                // The asset is listed before the tree and takes the number in front of the tree's.
                objects.push_back({asset, local});
                ++local;
            }
            Tree* tree = Produce<Tree>(instanceID(local));
            tree->Reset();
            tree->SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(asset));
            Vezod::GameObject::AddComponentInternal(*gameObject, *tree);
            objects.push_back({tree, local});
            ++local;
        }
        if (demo.hasParticleSystem)
        {
            const DemoParticleSystem& spec = demo.particles;
            ParticleSystem* system = Produce<ParticleSystem>(instanceID(local));
            system->Reset();
            system->SmartReset();
            // Later systems that name this object as their death sub-emitter look its identifier
            // up here.
            particleLocals[demo.name] = local;
            ParticleSystemReadOnlyState& state = system->GetReadOnlyState();
            // Playback and space settings lie in the system's state, separate from the modules
            // below.
            state.randomSeed = spec.seed;
            state.playOnAwake = spec.playOnAwake;
            // The stored flag has the opposite sense: a world-space system does not move with its
            // object.
            state.moveWithTransform = !spec.worldSpace;
            InitialModule& initial = system->GetInitialModule();
            initial.startLifetime.SetScalar(spec.lifetime);
            initial.startSpeed.SetScalar(spec.speed);
            initial.startSize.SetScalar(spec.size);
            // A single colour, held in the maximum slot of the gradient.
            initial.startColor.minMaxState = kMMGColor;
            initial.startColor.maxColor = ColorRGBA32(spec.color);
            initial.gravityModifier = spec.gravity;
            initial.maxNumParticles = spec.maxParticles;
            ShapeModule& shape = system->GetShapeModule();
            shape.radius = spec.coneRadius;
            shape.angle = spec.coneAngle;
            EmissionModule& emission = system->GetEmissionModule();
            // The shape and the rate are written even when emission is off, so a system used only
            // as a sub-emitter keeps them.
            emission.SetEnabled(spec.emission);
            emission.m_EmissionData.rate.SetScalar(spec.rate);
            if (spec.burst > 0)
            {
                // The reader limits a burst to 65535, the largest value of the 16-bit field.
                emission.m_EmissionData.burstParticleCount[0] = static_cast<uint16_t>(spec.burst);
                emission.m_EmissionData.burstTime[0] = 0.0f;
                // One burst is in use, the one in slot 0 at the start of the cycle.
                emission.m_EmissionData.m_BurstCount = 1;
            }
            if (spec.sizeEnd >= 0.0f)
            {
                // A straight line from full size at birth to the factor at death.
                SizeModule& size = system->GetSizeModule();
                size.SetEnabled(true);
                AnimationCurve::Keyframe keys[2] = {AnimationCurve::Keyframe(0.0f, 1.0f), AnimationCurve::Keyframe(1.0f, spec.sizeEnd)};
                // The slope of a straight line over one unit of time: from 1 down to 0.25 it is
                // -0.75. Both keys get it on both sides, so the curve does not bend between them.
                keys[0].outSlope = keys[1].inSlope = spec.sizeEnd - 1.0f;
                keys[0].inSlope = keys[1].outSlope = spec.sizeEnd - 1.0f;
                size.curve.GetMaxCurve().Assign(keys, 2);
                size.curve.SetState(kMMCCurve);
                size.curve.SetScalar(1.0f);
                // Needed after the keys have been assigned and the state was changed, so that the
                // prepared form of the curve matches them.
                size.curve.RebuildOptimized();
            }
            if (spec.hasColorEnd)
            {
                ColorModule& color = system->GetColorModule();
                color.SetEnabled(true);
                GradientNEW::ColorKey colors[2] = {GradientNEW::ColorKey(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0.0f),
                                                   GradientNEW::ColorKey(spec.colorEnd, 1.0f)};
                // Alpha has keys of its own and runs from 1 to the alpha of the end colour,
                // alongside the colour keys.
                GradientNEW::AlphaKey alphas[2] = {GradientNEW::AlphaKey(1.0f, 0.0f), GradientNEW::AlphaKey(spec.colorEnd.a, 1.0f)};
                color.gradient.maxGradient.SetKeys(colors, 2, alphas, 2);
                color.gradient.minMaxState = kMMGGradient;
            }
            if (spec.limit >= 0.0f)
            {
                ClampVelocityModule& clamp = system->GetClampVelocityModule();
                clamp.SetEnabled(true);
                // The limit applies to the speed as a whole. A negative value means that no limit
                // was described, and the module stays off.
                clamp.magnitude.SetScalar(spec.limit);
                clamp.dampen = spec.limitDampen;
            }
            if (spec.collideWorld)
            {
                CollisionModule& collision = system->GetCollisionModule();
                collision.SetEnabled(true);
                collision.type = CollisionModule::kWorldCollision;
                collision.bounce = spec.bounce;
                collision.dampen = spec.dampen;
                // Messages matter only with collision, so they are set inside this block.
                collision.collisionMessages = spec.collisionMessages;
            }
            if (!spec.deathSub.empty())
            {
                SubModule& sub = system->GetSubModule();
                sub.SetEnabled(true);
                // Uses at(), which throws for an unknown name instead of silently adding an entry
                // with identifier 0.
                sub.subEmitterDeath = PPtr<ParticleSystem>(instanceID(particleLocals.at(spec.deathSub)));
            }
            // The renderer is a component of its own and takes the number behind the system's.
            ParticleSystemRenderer* renderer = Produce<ParticleSystemRenderer>(instanceID(local + 1));
            renderer->Reset();
            renderer->SmartReset();
            Vezod::GameObject::AddComponentInternal(*gameObject, *system);
            Vezod::GameObject::AddComponentInternal(*gameObject, *renderer);
            // Slot 0 gets the described material, named by its place in this file.
            renderer->SetMaterial(MaterialReference(instanceID(kFirstMaterialLocal + FindDescribed(description.materials, spec.material))), 0);
            objects.push_back({system, local});
            objects.push_back({renderer, local + 1});
            local += 2;
        }
        if (demo.hasLegacyParticles)
        {
            const DemoLegacyParticles& spec = demo.legacy;
            // The two emitters differ in the source of their particles. The settings they share
            // are set once, through the base class.
            ParticleEmitter* emitter = nullptr;
            if (spec.mesh.empty())
            {
                EllipsoidParticleEmitter* ellipsoid = Produce<EllipsoidParticleEmitter>(instanceID(local));
                ellipsoid->Reset();
                ellipsoid->m_Ellipsoid = spec.ellipsoid;
                emitter = ellipsoid;
            }
            else
            {
                MeshParticleEmitter* mesh = Produce<MeshParticleEmitter>(instanceID(local));
                mesh->Reset();
                // The mesh is one of the described ones, and the reader has checked its path.
                mesh->m_Mesh = PPtr<Mesh>(instanceID(kFirstMeshLocal + FindDescribed(description.meshes, spec.mesh)));
                emitter = mesh;
            }
            emitter->m_MinSize = spec.minSize;
            emitter->m_MaxSize = spec.maxSize;
            emitter->m_MinEnergy = spec.minEnergy;
            emitter->m_MaxEnergy = spec.maxEnergy;
            emitter->m_MinEmission = spec.minEmission;
            emitter->m_MaxEmission = spec.maxEmission;
            emitter->m_WorldVelocity = spec.worldVelocity;
            emitter->m_RndVelocity = spec.rndVelocity;
            // Cleared by "local-space"; set by default.
            emitter->m_UseWorldSpace = spec.worldSpace;
            emitter->m_OneShot = spec.oneShot;
            ParticleAnimator* animator = Produce<ParticleAnimator>(instanceID(local + 1));
            animator->Reset();
            // Without described colours the animator keeps the ones from its Reset.
            if (spec.hasColors)
                animator->SetColorAnimation(spec.colors);
            animator->m_SizeGrow = spec.sizeGrow;
            animator->m_Force = spec.force;
            animator->m_Damping = spec.damping;
            ParticleRenderer* renderer = Produce<ParticleRenderer>(instanceID(local + 2));
            renderer->Reset();
            renderer->m_StretchParticles = spec.renderMode;
            renderer->m_MaxParticleSize = spec.maxParticleSize;
            renderer->SetUVAnimationXTile(spec.sheetX);
            renderer->SetUVAnimationYTile(spec.sheetY);
            // The slot has to be there before the material is put into it below.
            renderer->SetMaterialCount(1);
            Vezod::GameObject::AddComponentInternal(*gameObject, *emitter);
            Vezod::GameObject::AddComponentInternal(*gameObject, *animator);
            Vezod::GameObject::AddComponentInternal(*gameObject, *renderer);
            renderer->SetMaterial(MaterialReference(instanceID(kFirstMaterialLocal + FindDescribed(description.materials, spec.material))), 0);
            objects.push_back({emitter, local});
            objects.push_back({animator, local + 1});
            objects.push_back({renderer, local + 2});
            // Emitter, animator and renderer take three numbers in a row; the optional world
            // collider follows as a fourth.
            local += 3;
            if (spec.collide)
            {
                // Added to the same game object, so the particles of the emitter above are the
                // ones it concerns.
                WorldParticleCollider* collider = Produce<WorldParticleCollider>(instanceID(local));
                collider->Reset();
                collider->m_BounceFactor = spec.bounce;
                collider->m_CollisionEnergyLoss = spec.energyLoss;
                collider->m_SendCollisionMessage = spec.collisionMessages;
                Vezod::GameObject::AddComponentInternal(*gameObject, *collider);
                objects.push_back({collider, local});
                ++local;
            }
        }
        if (demo.hasTerrain)
        {
            std::string error;
            // The terrain's data and textures lie at fixed identifiers, which leaves room for one
            // terrain in the file. A second one would repeat them, and the check for shared
            // identifiers would refuse the file.
            if (!WriteDemoTerrain(demo, gameObjectsByName, instanceID, objects, error))
                return Fail("terrain: " + error);
            TerrainCollider* collider = Produce<TerrainCollider>(instanceID(local));
            collider->Reset();
            // Collider and terrain refer to the same data object, so the ground that is drawn and
            // the ground that is hit agree.
            collider->SetTerrainData(PPtr<TerrainData>(instanceID(kTerrainDataLocal)));
            Vezod::GameObject::AddComponentInternal(*gameObject, *collider);
            objects.push_back({collider, local});
            ++local;
            // The terrain that draws it, with the terrain shaders below.
            Terrain* terrain = Produce<Terrain>(instanceID(local));
            terrain->Reset();
            terrain->SetTerrainData(PPtr<TerrainData>(instanceID(kTerrainDataLocal)));
            // A smaller error keeps the ground finer at a distance; the reader refuses 0 and
            // below.
            terrain->SetHeightmapPixelError(demo.terrainPixelError);
            terrain->SetSplatMapDistance(demo.terrainSplatDistance);
            terrain->SetCastShadows(false);
            Vezod::GameObject::AddComponentInternal(*gameObject, *terrain);
            objects.push_back({terrain, local});
            ++local;
        }
        for (const DemoJoint& spec : demo.joints)
        {
            // Stored before the kit joint exists: the setters keep the values.
            Vezod::Joint* joint = spec.classID == kHingeJointClassID ? static_cast<Vezod::Joint*>(Produce<Vezod::HingeJoint>(instanceID(jointLocal)))
                                                                     : static_cast<Vezod::Joint*>(Produce<Vezod::FixedJoint>(instanceID(jointLocal)));
            // The joint is numbered from its own range, while it is still attached to the object
            // at hand.
            joint->Reset();
            joint->SetAxis(spec.axis);
            joint->SetAnchor(spec.anchor);
            joint->SetBreakForce(spec.breakForce);
            Vezod::GameObject::AddComponentInternal(*gameObject, *joint);
            objects.push_back({joint, jointLocal});
            ++jointLocal;
        }
        if (demo.hasController)
        {
            // Stored before the controller exists: the setters keep the values.
            CharacterController* controller = Produce<CharacterController>(instanceID(local));
            controller->Reset();
            // Radius and height are the two described values; the rest of the controller stays at
            // its defaults.
            controller->SetRadius(demo.controllerRadius);
            controller->SetHeight(demo.controllerHeight);
            Vezod::GameObject::AddComponentInternal(*gameObject, *controller);
            objects.push_back({controller, local});
            ++local;
        }
        if (demo.hasWheel)
        {
            // Stored before any vehicle exists: the setters keep the values.
            WheelCollider* wheel = Produce<WheelCollider>(instanceID(local));
            wheel->Reset();
            wheel->SetCenter(demo.wheel.center);
            wheel->SetRadius(demo.wheel.radius);
            // The remaining wheel settings, such as friction and springs, stay as Reset leaves
            // them.
            wheel->SetSuspensionDistance(demo.wheel.suspensionDistance);
            Vezod::GameObject::AddComponentInternal(*gameObject, *wheel);
            objects.push_back({wheel, local});
            ++local;
        }
        if (demo.clothSize > 0.0f)
        {
            // The flag's own plane mesh, a skinned renderer drawing it, and the
            // cloth: welded particles follow the mesh's vertex order, so the
            // coefficients are the vertices' (fixed on the +z edge).
            MeshSpec spec;
            std::string error;
            // The plane is described through the same text form as a mesh statement: an object
            // "Flag" of side 2 gives "Flag:plane:2.000000".
            if (!ParseMeshSpec(demo.name + ":plane:" + std::to_string(demo.clothSize), spec, error))
                return Fail("cloth " + demo.name + ": " + error);
            Mesh* mesh = static_cast<Mesh*>(MakeShapeMesh(spec, error, instanceID(local)));
            if (mesh == nullptr)
                return Fail("cloth " + demo.name + ": " + error);
            // The mesh is stored in the object's own range and is not listed in the catalogue,
            // since only this renderer uses it.
            objects.push_back({mesh, local});
            ++local;
            SkinnedMeshRenderer* renderer = Produce<SkinnedMeshRenderer>(instanceID(local));
            renderer->Reset();
            Vezod::GameObject::AddComponentInternal(*gameObject, *renderer);
            // Set after the renderer has joined its object; the mesh was made under its file
            // identifier, so the stored reference points to it.
            renderer->SetMesh(mesh);
            if (!demo.clothMaterial.empty())
            {
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(MaterialReference(instanceID(kFirstMaterialLocal + FindDescribed(description.materials, demo.clothMaterial))), 0);
            }
            objects.push_back({renderer, local});
            ++local;
            Vezod::Cloth* cloth = Produce<Vezod::Cloth>(instanceID(local));
            cloth->Reset();
            // The vertices are read back from the finished mesh, because their order decides which
            // coefficient belongs to which particle.
            std::vector<Vector3f> vertices(mesh->GetVertexCount());
            mesh->ExtractVertexArray(vertices.data());
            // Starts far below any vertex, so the first vertex already replaces it. After the loop
            // it holds the largest z.
            float edge = -1e30f;
            for (const Vector3f& v : vertices)
                edge = std::max(edge, v.z);
            std::vector<ClothConstrainCoefficients>& coefficients = cloth->StoredCoefficients();
            // One entry per vertex with the default limits, so that the particles not on the edge
            // are free to move.
            coefficients.assign(vertices.size(), ClothConstrainCoefficients());
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                // The edge value is one of the z values compared, taken without arithmetic, so the
                // exact comparison finds its vertices. A distance of 0 holds such a particle in
                // place.
                if (vertices[i].z >= edge)
                    coefficients[i].maxDistance = 0.0f;
            }
            Vezod::GameObject::AddComponentInternal(*gameObject, *cloth);
            objects.push_back({cloth, local});
            ++local;
        }
        if (demo.hasLight)
        {
            // Made complete by the light writer, which needs only the described record and the
            // instance ID.
            Light* light = MakeLight(demo.light, instanceID(local));
            Vezod::GameObject::AddComponentInternal(*gameObject, *light);
            objects.push_back({light, local});
            ++local;
        }
        if (demo.hasCamera)
        {
            // The same for the camera, whose record holds defaults when the statement had no
            // settings.
            Camera* camera = MakeCamera(demo.camera, instanceID(local));
            Vezod::GameObject::AddComponentInternal(*gameObject, *camera);
            objects.push_back({camera, local});
            ++local;
        }
        if (demo.hasNavAgent)
        {
            const DemoNavAgent& spec = demo.navAgent;
            NavMeshAgent* agent = Produce<NavMeshAgent>(instanceID(local));
            agent->Reset();
            agent->SetRadius(spec.radius);
            agent->SetHeight(spec.height);
            agent->SetSpeed(spec.speed);
            agent->SetAcceleration(spec.acceleration);
            agent->SetAngularSpeed(spec.angularSpeed);
            agent->SetStoppingDistance(spec.stoppingDistance);
            agent->SetBaseOffset(spec.baseOffset);
            // Priority and avoidance were limited by the reader to 0 to 99 and 0 to 4.
            agent->SetAvoidancePriority(spec.priority);
            agent->SetObstacleAvoidanceType(spec.avoidance);
            agent->SetAutoTraverseOffMeshLink(spec.autoTraverse);
            agent->SetAutoBraking(spec.autoBraking);
            Vezod::GameObject::AddComponentInternal(*gameObject, *agent);
            objects.push_back({agent, local});
            ++local;
        }
        if (demo.hasNavObstacle)
        {
            const DemoNavObstacle& spec = demo.navObstacle;
            NavMeshObstacle* obstacle = Produce<NavMeshObstacle>(instanceID(local));
            obstacle->Reset();
            obstacle->SetShape(spec.box ? kObstacleShapeBox : kObstacleShapeCapsule);
            // The obstacle stores half sizes; a height of 2 gives an extent of 1.
            obstacle->SetExtents(spec.size * 0.5f);
            obstacle->SetCenter(spec.center);
            obstacle->SetCarving(spec.carve);
            // Has a meaning only for an obstacle that carves. "carve-moving" turns it off.
            obstacle->SetCarveOnlyStationary(spec.carveOnlyStationary);
            obstacle->SetMoveThreshold(spec.moveThreshold);
            obstacle->SetTimeToStationary(spec.timeToStationary);
            Vezod::GameObject::AddComponentInternal(*gameObject, *obstacle);
            objects.push_back({obstacle, local});
            ++local;
        }
        if (demo.hasOffMeshLink)
        {
            const DemoOffMeshLink& spec = demo.offMeshLink;
            OffMeshLink* link = Produce<OffMeshLink>(instanceID(local));
            link->Reset();
            // Both ends come before the link's object in the description, so their transforms are
            // in the map.
            link->SetStartTransform(transforms[spec.start]);
            link->SetEndTransform(transforms[spec.end]);
            link->SetBiDirectional(spec.biDirectional);
            link->SetCostOverride(spec.costOverride);
            // The reader has limited the area to 0 to 31, so the conversion to an unsigned number
            // keeps its value.
            link->SetArea(static_cast<unsigned int>(spec.area));
            link->SetAutoUpdatePositions(spec.autoUpdatePositions);
            link->SetActivated(spec.activated);
            Vezod::GameObject::AddComponentInternal(*gameObject, *link);
            objects.push_back({link, local});
            ++local;
        }
        for (size_t index = 0; index < demo.scripts.size(); ++index)
        {
            const DemoScriptClass& scriptClass = demo.scripts[index];
            // The same form as in a description, which makes two components of one class find the
            // same script asset.
            std::string key = scriptClass.assembly + ":" + scriptClass.nameSpace + ":" + scriptClass.className;
            auto found = scripts.find(key);
            if (found == scripts.end())
            {
                // An object with a range of its own keeps a newly needed script asset inside that
                // range. Otherwise the asset goes to the common range from 100000, so the running
                // numbers of the scene are not disturbed.
                const int64_t assetLocal = demo.firstLocal != 0 ? local++ : scriptLocal++;
                MonoScript* script = Produce<MonoScript>(instanceID(assetLocal));
                script->Reset();
                script->SetName(scriptClass.className.c_str());
                // The three names are what the player uses to find the class; the asset's own name
                // is just the class name.
                script->SetNames(scriptClass.className, scriptClass.nameSpace, scriptClass.assembly);
                found = scripts.insert({key, {script, assetLocal}}).first;
                objects.push_back(found->second);
            }
            MonoBehaviour* behaviour = Produce<MonoBehaviour>(instanceID(local));
            behaviour->Reset();
            // Refers to the one asset of the class, which may have been made for an earlier
            // object.
            behaviour->SetScriptReferenceInternal(PPtr<MonoScript>(found->second.first));
            Vezod::GameObject::AddComponentInternal(*gameObject, *behaviour);
            // The lists of scripts, flags and fields have equal lengths, so one index serves them
            // all.
            behaviour->SetEnabled(demo.scriptEnabled[index]);
            // Without stored fields the component's data ends with its engine
            // part, and the player keeps the script's defaults.
            if (demo.scriptFields[index].empty())
                objects.push_back({behaviour, local});
            else
                fieldComponents.push_back({behaviour, local, found->second.second, &demo.scriptFields[index]});
            ++local;
        }
        if (demo.giQuad >= 0)
        {
            // The rectangle's own mesh and a renderer of its one material; its
            // realtime lightmap slot is filled once the systems are precomputed.
            const DemoGIQuad& quad = description.giQuads[static_cast<size_t>(demo.giQuad)];
            MeshFilter* filter = Produce<MeshFilter>(instanceID(local));
            filter->Reset();
            MeshRenderer* renderer = Produce<MeshRenderer>(instanceID(local + 1));
            renderer->Reset();
            renderer->SmartReset();
            Vezod::GameObject::AddComponentInternal(*gameObject, *filter);
            Vezod::GameObject::AddComponentInternal(*gameObject, *renderer);
            // The rectangle's index is also the position of its mesh in the range from 318000.
            filter->SetSharedMesh(PPtr<Mesh>(instanceID(kFirstGIMeshLocal + demo.giQuad)));
            renderer->SetMaterial(MaterialReference(instanceID(kFirstMaterialLocal + FindDescribed(description.materials, quad.material))), 0);
            // Remembered for the GI step, which needs the renderer and its instance ID once the
            // systems are computed.
            giRenderers.push_back({static_cast<size_t>(demo.giQuad), instanceID(local + 1), renderer});
            // Stored under the rectangle's index. It is the full placement of the object, as the
            // reader allows neither a parent nor a rotation for it.
            giPositions[static_cast<size_t>(demo.giQuad)] = demo.position;
            objects.push_back({filter, local});
            objects.push_back({renderer, local + 1});
            local += 2;
        }
        if (!demo.rendererMesh.empty())
        {
            // A mesh filter naming the described mesh and a mesh renderer with
            // one material slot (empty without a described material); the
            // player links the two on load.
            const int64_t meshLocal = kFirstMeshLocal + FindDescribed(description.meshes, demo.rendererMesh);
            MeshFilter* filter = Produce<MeshFilter>(instanceID(local));
            filter->Reset();
            MeshRenderer* renderer = Produce<MeshRenderer>(instanceID(local + 1));
            renderer->Reset();
            renderer->SmartReset();
            Vezod::GameObject::AddComponentInternal(*gameObject, *filter);
            Vezod::GameObject::AddComponentInternal(*gameObject, *renderer);
            filter->SetSharedMesh(PPtr<Mesh>(instanceID(meshLocal)));
            if (!demo.rendererMaterial.empty())
            {
                // A plain material is looked for first, as in the reader.
                const int plain = FindDescribed(description.materials, demo.rendererMaterial);
                const int64_t materialLocal = plain >= 0 ? kFirstMaterialLocal + plain
                                                         : kFirstProceduralLocal + 10 * FindDescribed(description.procedurals, demo.rendererMaterial) + 1;
                // For a procedural material the number is that of its block plus 1, behind the
                // archive: 306001 for the first one.
                renderer->SetMaterial(MaterialReference(instanceID(materialLocal)), 0);
            }
            objects.push_back({filter, local});
            objects.push_back({renderer, local + 1});
            // Noted for the LOD groups, which are made after the last object and name renderers by
            // their objects.
            renderersByName[demo.name] = renderer->GetInstanceID();
            local += 2;
        }
        if (demo.hasTextMesh)
        {
            // The renderer's slot stays empty: the text mesh gives it the
            // font's material when it awakes.
            MeshRenderer* renderer = Produce<MeshRenderer>(instanceID(local));
            // The renderer comes first and the text mesh second, in the numbering as well as in
            // the order of attaching, because the text mesh requires a renderer.
            renderer->Reset();
            renderer->SmartReset();
            TextRenderingPrivate::TextMesh* text = Produce<TextRenderingPrivate::TextMesh>(instanceID(local + 1));
            text->Reset();
            Vezod::GameObject::AddComponentInternal(*gameObject, *renderer);
            Vezod::GameObject::AddComponentInternal(*gameObject, *text);
            text->SetText(demo.textMesh.text);
            // 0 leaves the size to the font.
            text->SetFontSize(demo.textMesh.fontSize);
            text->SetCharacterSize(demo.textMesh.characterSize);
            text->SetAnchor(static_cast<short>(demo.textMesh.anchor));
            text->SetColor(demo.textMesh.color);
            objects.push_back({renderer, local});
            objects.push_back({text, local + 1});
            local += 2;
        }
        if (demo.hasAnimation)
        {
            // The clip's place in the file; the reader accepted the statement only with a
            // described clip.
            const int64_t clipLocal = kFirstAnimationClipLocal + FindDescribed(description.animationClips, demo.animation.clipPath);
            Object* animation = MakeAnimationComponent(demo.animation, instanceID(local), instanceID(clipLocal));
            if (animation == nullptr)
                return Fail("animation " + demo.name + ": the Animation class is not registered");
            // The component comes back as a plain Object, so it is cast for attaching.
            Vezod::GameObject::AddComponentInternal(*gameObject, *static_cast<Vezod::Component*>(animation));
            objects.push_back({animation, local});
            ++local;
        }
        if (demo.hasAnimator)
        {
            Animator* animator = Produce<Animator>(instanceID(local));
            if (animator == nullptr)
                return Fail("animator " + demo.name + ": the Animator class is not registered");
            animator->Reset();
            // Set before the Animator joins its object, so that nothing is
            // bound here: the player binds it when the scene awakes.
            animator->SetCullingMode(demo.animatorCulling);
            // Takes a controller or an override, whichever the path belongs to.
            animator->SetRuntimeAnimatorController(controllerReference(demo.animatorController));
            if (!demo.animatorAvatar.empty())
                animator->SetAvatar(PPtr<Avatar>(instanceID(kFirstAvatarLocal + FindDescribed(description.avatars, demo.animatorAvatar))));
            Vezod::GameObject::AddComponentInternal(*gameObject, *animator);
            objects.push_back({animator, local});
            ++local;
        }
        if (const AudioObjectSpec* audio = description.audio.Find(demo.name))
        {
            // An audio object may come without a source, and a source without a known clip; both
            // give -1 and then the empty reference.
            int clip = audio->hasSource ? description.audio.ClipIndex(audio->source.clipPath) : -1;
            int clipInstanceID = clip >= 0 ? instanceID(kFirstAudioClipLocal + clip) : 0;
            std::vector<int64_t> locals;
            auto output = mixerGroups.find(audio->source.output);
            // The audio writer draws a number for each component it makes, and the callback notes
            // which ones it handed out so that they can be paired with the components below.
            std::vector<Object*> components = MakeAudioComponents(*audio, *gameObject, clipInstanceID, [&]() {
                locals.push_back(local);
                return instanceID(local++);
            }, output == mixerGroups.end() ? 0 : output->second);
            // Relies on the components being returned in the order in which their identifiers were
            // drawn.
            for (size_t index = 0; index < components.size(); ++index)
                objects.push_back({components[index], locals[index]});
        }
        {
            // A billboard, line or trail renderer.
            const DemoStripRenderers& strips = demo.strips;
            const auto material = [&](const std::string& materialPath) {
                return instanceID(kFirstMaterialLocal + FindDescribed(description.materials, materialPath));
            };
            Object* renderer = nullptr;
            // At most one of the three is present, since the reader refuses a second renderer on
            // an object.
            if (!strips.billboard.empty())
                renderer = AddDemoBillboardRenderer(*gameObject, instanceID(local),
                                                    instanceID(kFirstBillboardLocal + FindDescribed(description.billboards, strips.billboard)));
            else if (strips.hasLine)
                renderer = AddDemoLineRenderer(*gameObject, strips.line, instanceID(local), material(strips.line.material));
            else if (strips.hasTrail)
                renderer = AddDemoTrailRenderer(*gameObject, strips.trail, instanceID(local), material(strips.trail.material));
            if (renderer != nullptr)
            {
                // Billboards are entered for the LOD groups. Lines and trails are not, as a group
                // cannot name them.
                if (!strips.billboard.empty())
                    renderersByName[demo.name] = renderer->GetInstanceID();
                objects.push_back({renderer, local});
                ++local;
            }
            else if (!strips.billboard.empty() || strips.hasLine || strips.hasTrail)
                return Fail("the renderer of " + demo.name + " cannot be made");
        }
        if (demo.hasNetworkView)
        {
            NetworkView* view = Produce<NetworkView>(instanceID(local));
            view->Reset();
            Vezod::GameObject::AddComponentInternal(*gameObject, *view);
            // From 0 to 2, checked by the reader. The view observes the object's own transform.
            view->SetStateSynchronization(demo.networkSync);
            view->SetObserved(gameObject->QueryComponentTransform());
            // The view takes its ID through the network manager it would
            // belong to, which the file's own stands for while it is written.
            SetManagerPtrInContext(ManagerContext::kNetworkManager, settings.Other(ManagerContext::kNetworkManager));
            // Checked before the view asks for its ID, since the ID is taken through this manager.
            if (GetManagerFromContext(ManagerContext::kNetworkManager) == nullptr)
                return Fail("network-view " + demo.name + ": the network manager class is not registered");
            view->SetViewID(NetworkViewID(0, demo.networkSceneID, NetworkViewID::kSceneID));
            // The context is left without a network manager again, so nothing later in the process
            // finds the one that belongs to the file.
            SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
            objects.push_back({view, local});
            ++local;
        }
        // The next object continues the common numbering as if this one had not been there.
        if (demo.firstLocal > 0)
            local = sequenceLocal;
    }
    for (size_t index = 0; index < description.lodGroups.size(); ++index)
    {
        const DemoLODGroup& spec = description.lodGroups[index];
        const int64_t groupLocal = kFirstLODGroupLocal + static_cast<int64_t>(index);
        std::string error;
        Object* group = AddDemoLODGroup(*gameObjectsByName[spec.object], spec, instanceID(groupLocal), [&](const std::string& name) {
            // 0 tells the group's writer that the named object has no recorded renderer.
            const auto found = renderersByName.find(name);
            return found != renderersByName.end() ? found->second : 0;
        }, error);
        if (group == nullptr)
            return Fail("lod-group " + spec.object + ": " + error);
        objects.push_back({group, groupLocal});
    }
    if (!description.giSystems.empty())
    {
        // The first scene's path is "mainData": its GI data folder is
        // GI/mainData beside it.
        std::string error;
        // For a file Data/mainData this is Data/GI/mainData.
        const std::string giFolder = AppendPathName(AppendPathName(DeleteLastPathNameComponent(path), "GI"), "mainData");
        // Runs after all objects are made, because it needs the renderers and positions of the
        // rectangles, and before the writing, because it still changes the renderers and the
        // lightmap settings.
        if (!WriteDemoGI(description.giSystems, description.giQuads, giPositions, giRenderers, *lightmaps, giFolder, error))
        {
            // Nothing of the file is written yet but its placeholder.
            std::remove(path.c_str());
            return Fail(error);
        }
        // The GI debug overlay finds its shaders by name through the script
        // mapper.
        ScriptMapper* mapper = giMapper;
        if (mapper == nullptr)
            return Fail("the GI debug shaders need the script mapper, which the build does not have");
        // Listed for writing here, while its entries are still being added. That works because
        // nothing is written before the list is complete.
        objects.push_back({mapper, kGIScriptMapperLocal});
        // Each shader with its file and with the name under which the overlay asks for it.
        const struct
        {
            const char* file;
            const char* name;
        } debugShaders[] = {{"GIDebug-TextureUV.shader", "Hidden/GIDebug/TextureUV"},
                            {"GIDebug-VertexColors.shader", "Hidden/GIDebug/VertexColors"},
                            {"GIDebug-UV1sAsPositions.shader", "Hidden/GIDebug/UV1sAsPositions"},
                            {"Unlit-Color.shader", "Unlit/Color"}};
        for (size_t index = 0; index < 4; ++index)
        {
            std::string text;
            if (!ReadShaderFile(std::string(VEZOD_GI_SHADERS_DIR) + "/" + debugShaders[index].file, text, error))
                return Fail(error);
            const int64_t shaderLocal = kFirstGIDebugShaderLocal + static_cast<int64_t>(index);
            Shader* shader = MakeShaderAsset(text, debugShaders[index].file, instanceID(shaderLocal));
            if (shader == nullptr)
                return Fail(std::string("shader ") + debugShaders[index].file + ": the shader class is not registered");
            objects.push_back({shader, shaderLocal});
            // Listed under the name its text gives it, which it takes when parsed.
            mapper->AddBuiltinShader(debugShaders[index].name, PPtr<Shader>(shader));
        }
    }
    {
        // An insertion that fails means that the number was already there. This catches ranges
        // that ran into each other, for instance through "locals" values that lie too close
        // together.
        std::set<int64_t> used;
        for (const std::pair<Object*, int64_t>& object : objects)
            if (!used.insert(object.second).second)
            {
                // Nothing of the file is written yet but its placeholder.
                std::remove(path.c_str());
                return Fail("two objects would share the local identifier " + std::to_string(object.second));
            }
    }

    SerializedFileWriter writer;
    // From here until the name space is cleared, references to objects of this file are stored as
    // local ones.
    manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
    // File references: the shader name map and the graphics settings name
    // shaders of this file.
    settings.AddTo(writer, kFirstManagerLocal, kTransferFileReferences);
    // The managers went in first; the assets and the scene follow in the order of the list.
    for (const std::pair<Object*, int64_t>& object : objects)
        writer.AddObject(*object.first, object.second, kTransferFileReferences);
    for (const FieldComponent& component : fieldComponents)
    {
        // The stored fields need a type tree built for this one component, so it takes another way
        // into the file than the list above. The identifier of its script is passed along for the
        // reference.
        if (!AddScriptComponentWithFields(writer, *component.behaviour, component.local, *component.fields, 0, component.scriptLocal,
                                          kTransferFileReferences))
            return Fail("the stored fields of a script component cannot be written");
    }
    // Start-up preloads the script managers whenever the player links their
    // classes (they come with the scripting host): the engine assembly, the
    // game's assemblies and its initialise-on-load methods.
    if (Object::IsClassIDProducible(kMonoManagerClassID) && Object::IsClassIDProducible(kRuntimeInitializeOnLoadManagerClassID))
    {
        ScriptManagerSet scriptManagers;
        scriptManagers.SetScriptAssemblies(description.assemblies);
        // Goes through the map, so the scripts are added in the order of their keys and not in
        // that of the description.
        for (const auto& script : scripts)
            scriptManagers.AddScript(*script.second.first);
        for (const DemoInitializeOnLoad& method : description.initializeOnLoad)
            scriptManagers.AddInitializeOnLoadMethod(method.owner.assembly, method.owner.nameSpace, method.owner.className, method.method,
                                                     method.beforeScene);
        scriptManagers.AddTo(writer, scriptManagersLocal, kTransferFileReferences);
    }
    // The name space must be cleared before the placeholder is unloaded; both have done their work
    // once the objects are in the writer.
    manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    manager.UnloadStream(path);
    // The catalogue writer loads the file under its own path for the write, so
    // it runs once the placeholder above is gone.
    if (!catalogue.entries.empty() && !AddResourceCatalogue(writer, kResourceCatalogueLocal, catalogue, path, std::vector<FileIdentifier>()))
        return Fail("the resource catalogue cannot be written");
    // The complete file replaces the empty placeholder on disk.
    if (!writer.WriteToFile(path))
        return Fail("cannot write " + path);
    // A mixer's constant keeps its blocks behind offsets, which no leak checker
    // follows: the mixers give them back once written.
    for (Object* object : mixerObjects)
        DestroySingleObject(object);
    return true;
}
// The default text font "Arial.ttf": a dynamic font over the bytes of a
// metric-compatible sans face, its glyph cache texture and the material that
// draws it, and the plain text material "Font.mat". The font and materials
// refer to each other and to the font shader inside the file, so the file is a
// loaded name space while they are written.
bool AddBuiltinFont(SerializedFileWriter& writer, const std::string& path, std::string& error)
{
    // Fixed numbers in the built-in resources file. The skin refers to the font by the same 10102,
    // so the two places must agree.
    enum : int64_t
    {
        kFontMaterialLocal = 10100,
        kFontShaderLocal = 10101,
        kFontLocal = 10102,
        kFontTextureLocal = 10103,
        kTextMaterialLocal = 10104,
    };
    std::ifstream file(VEZOD_BUILTIN_FONT_FILE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An empty font file is refused as well as a missing one, since the font could not draw
    // anything from it.
    if (!file || bytes.empty())
    {
        error = std::string("cannot read ") + VEZOD_BUILTIN_FONT_FILE;
        return false;
    }
    PersistentManager& manager = GetPersistentManager();
    // The same arrangement as in WriteMainData: an empty file under the final path, so that
    // references inside it can be formed.
    SerializedFileWriter placeholder;
    if (!placeholder.WriteToFile(path) || manager.GetSerializedFileInternal(path) == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    const int fileIndex = manager.InsertPathNameInternal(path, false);
    auto instanceID = [&](int64_t local) { return manager.GetInstanceIDFromPathAndFileID(path, local); };

    Texture2D* texture = Produce<Texture2D>(0);
    texture->Reset();
    texture->SetName("Font Texture");
    // Four by four pixels of one byte each, which makes the 16 bytes cleared below.
    texture->InitTexture(4, 4, kTexFormatAlpha8, 0);
    std::memset(texture->GetRawImageData(), 0, 16);

    TextRenderingPrivate::Font* font = Produce<TextRenderingPrivate::Font>(0);
    font->Reset();
    font->SetName("Arial");
    // Marks the font as one that makes its glyphs from the font data when they are needed; the
    // small texture is only its starting cache.
    font->SetConvertCase(TextRenderingPrivate::Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetFontNames({"Arial"});
    font->SetFontData(bytes.data(), bytes.size());
    // The objects were made with IDs of their own, so the references name the places in the file
    // instead of the objects in memory.
    font->SetTexture(PPtr<Texture>(instanceID(kFontTextureLocal)));
    font->SetMaterial(PPtr<Vezod::Material>(instanceID(kFontMaterialLocal)));

    // The materials take their shader by object: the font shader (stored above
    // by AddBuiltinShaders) stands here under its identifier in this file.
    std::string shaderText;
    if (!ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/Font.shader", shaderText, error))
        return false;
    // Not added to the writer here, because AddBuiltinShaders has already stored it. It exists in
    // memory so that the materials can take their properties from it.
    Shader* shader = MakeShaderAsset(shaderText, "Font.shader", instanceID(kFontShaderLocal));
    MaterialSpec fontMaterial;
    fontMaterial.name = "Font Material";
    fontMaterial.shader = instanceID(kFontShaderLocal);
    MaterialSpec::TextureEntry mainTex;
    mainTex.property = "_MainTex";
    // Only this material gets the font's texture. The plain text material below is left without
    // one.
    mainTex.texture = instanceID(kFontTextureLocal);
    fontMaterial.textures.push_back(mainTex);
    MaterialSpec textMaterial;
    textMaterial.name = "Font Material";
    textMaterial.shader = instanceID(kFontShaderLocal);
    Object* fontMaterialObject = MakeMaterialAsset(fontMaterial, error);
    // Tried only when the first material was made, so that error keeps the reason of the first
    // failure.
    Object* textMaterialObject = fontMaterialObject != nullptr ? MakeMaterialAsset(textMaterial, error) : nullptr;

    const bool made = fontMaterialObject != nullptr && textMaterialObject != nullptr;
    if (made)
    {
        // The font, its texture and the two materials are stored together while their references
        // can still be expressed in this file.
        manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
        writer.AddObject(*texture, kFontTextureLocal, kTransferFileReferences);
        writer.AddObject(*font, kFontLocal, kTransferFileReferences);
        writer.AddObject(*fontMaterialObject, kFontMaterialLocal, kTransferFileReferences);
        writer.AddObject(*textMaterialObject, kTextMaterialLocal, kTransferFileReferences);
        manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    }
    // Done in both cases. The objects are released right after it, and the list may contain null
    // for a material that was not made.
    manager.UnloadStream(path);
    for (Object* object : {static_cast<Object*>(texture), static_cast<Object*>(font), fontMaterialObject, textMaterialObject,
                           static_cast<Object*>(shader)})
        if (object != nullptr)
            DestroySingleObject(object);
    return made;
}

// The default sprite material "Sprites-Default.mat", drawing with the sprite
// shader stored by AddBuiltinShaders under its identifier in this file; the
// sprite renderers put their sprite's texture into their own property blocks.
bool AddBuiltinSpriteMaterial(SerializedFileWriter& writer, const std::string& path, std::string& error)
{
    enum : int64_t
    {
        // The shader's number must match the one AddBuiltinShaders stores it under; the material's
        // own number follows it.
        kSpriteShaderLocal = 10753,
        kSpriteMaterialLocal = 10754,
    };
    PersistentManager& manager = GetPersistentManager();
    SerializedFileWriter placeholder;
    if (!placeholder.WriteToFile(path) || manager.GetSerializedFileInternal(path) == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    const int fileIndex = manager.InsertPathNameInternal(path, false);
    MaterialSpec spec;
    spec.name = "Sprites-Default";
    // The material's reference goes by the place in the file, and the shader made below takes the
    // same instance ID.
    spec.shader = manager.GetInstanceIDFromPathAndFileID(path, kSpriteShaderLocal);
    std::string shaderText;
    if (!ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/Sprites-Default.shader", shaderText, error))
        return false;
    // Needed in memory while the material is made, then destroyed without being stored a second
    // time.
    Shader* shader = MakeShaderAsset(shaderText, "Sprites-Default.shader", spec.shader);
    Object* material = MakeMaterialAsset(spec, error);
    if (material != nullptr)
    {
        manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
        writer.AddObject(*material, kSpriteMaterialLocal, kTransferFileReferences);
        manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
        DestroySingleObject(material);
    }
    manager.UnloadStream(path);
    if (shader != nullptr)
        DestroySingleObject(shader);
    // The material has been destroyed by now; its pointer is only compared here to tell success
    // from failure.
    return material != nullptr;
}

// The built-in GUI skin "GameSkin/GameSkin.guiskin": a skin object of the
// engine's GUISkin script, the script asset, and its 26 backgrounds. Each
// background is a flat fill inside an edge of another colour, so a style's
// nine-slice border keeps the edge and stretches only the fill.
struct SkinBackground
{
    int64_t local;
    const char* name;
    // Red, green and blue; the alpha is set to 255 when the pixels are filled.
    uint8_t fill[3];
    uint8_t edge[3];
};
const int kSkinTextureSize = 16;
// Narrower than the borders of 3 and 4 pixels that the styles use, so the edge lies completely
// inside the parts that are not stretched.
const int kSkinEdgeWidth = 2;
// The identifiers are the ones the styles below name. The textures are made in the order of this
// table and stored by the same index, so a new row needs nothing but its own number.
const SkinBackground kSkinBackgrounds[] = {
    {11001, "box", {52, 56, 66}, {115, 122, 140}},
    {11002, "button active", {56, 66, 88}, {150, 160, 185}},
    {11003, "button hover", {92, 105, 133}, {170, 180, 205}},
    {11004, "button on hover", {77, 133, 102}, {165, 205, 180}},
    {11005, "button on", {64, 115, 89}, {140, 190, 160}},
    {11006, "button", {77, 87, 107}, {140, 150, 175}},
    {11007, "horizontal scrollbar thumb", {140, 148, 168}, {90, 96, 112}},
    {11008, "horizontal scrollbar", {31, 33, 41}, {70, 74, 86}},
    {11009, "horizontalslider", {31, 33, 41}, {70, 74, 86}},
    {11010, "slider thumb active", {190, 198, 218}, {90, 96, 112}},
    {11011, "slider thumb", {140, 148, 168}, {90, 96, 112}},
    {11012, "slidert humb hover", {165, 173, 193}, {90, 96, 112}},
    {11013, "toggle active", {56, 66, 88}, {150, 160, 185}},
    {11014, "toggle hover", {92, 105, 133}, {170, 180, 205}},
    {11015, "toggle on hover", {77, 133, 102}, {165, 205, 180}},
    {11016, "toggle on", {64, 115, 89}, {140, 190, 160}},
    {11017, "toggle on active", {50, 95, 72}, {140, 190, 160}},
    {11018, "toggle", {66, 74, 92}, {140, 150, 175}},
    {11019, "vertical scrollbar thumb", {140, 148, 168}, {90, 96, 112}},
    {11020, "vertical scrollbar", {31, 33, 41}, {70, 74, 86}},
    {11021, "verticalslider", {31, 33, 41}, {70, 74, 86}},
    {11022, "window on", {46, 54, 69}, {150, 158, 178}},
    {11023, "window", {41, 46, 56}, {140, 148, 168}},
    {11024, "textfield", {26, 26, 31}, {95, 100, 115}},
    {11025, "textfield on", {31, 33, 41}, {150, 160, 185}},
    {11026, "textfield hover", {36, 38, 46}, {120, 128, 148}},
};

// The skin's text-editing settings, in the script's order; every bool field
// of a script is aligned on its own.
struct StoredSkinSettings
{
    bool doubleClickSelectsWord = true;
    bool tripleClickSelectsLine = true;
    ColorRGBAf cursorColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float cursorFlashSpeed = -1.0f;
    ColorRGBAf selectionColor = ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f);

    // The type's name in the stored type tree. It must be the name of the script's own class for
    // the settings.
    static const char* GetTypeString() { return "GUISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the layout of the data; the names appear in the type tree.
        transfer.Transfer(doubleClickSelectsWord, "m_DoubleClickSelectsWord");
        transfer.Align();
        transfer.Transfer(tripleClickSelectsLine, "m_TripleClickSelectsLine");
        transfer.Align();
        transfer.Transfer(cursorColor, "m_CursorColor");
        transfer.Transfer(cursorFlashSpeed, "m_CursorFlashSpeed");
        transfer.Transfer(selectionColor, "m_SelectionColor");
    }
};

// The stored fields of the skin, in the script's order.
struct StoredSkin
{
    GUIStyleFontPtr font;
    // Twenty fixed styles. The index of a style here is its position in kNames below and the first
    // argument of the style helper in AddBuiltinSkin.
    GUIStyle styles[20];
    std::vector<GUIStyle> customStyles;
    StoredSkinSettings settings;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Field names in the script's order. Changing the order here without the indices in
        // AddBuiltinSkin would give a control the look of another.
        static const char* const kNames[20] = {"m_box",
                                               "m_button",
                                               "m_toggle",
                                               "m_label",
                                               "m_textField",
                                               "m_textArea",
                                               "m_window",
                                               "m_horizontalSlider",
                                               "m_horizontalSliderThumb",
                                               "m_verticalSlider",
                                               "m_verticalSliderThumb",
                                               "m_horizontalScrollbar",
                                               "m_horizontalScrollbarThumb",
                                               "m_horizontalScrollbarLeftButton",
                                               "m_horizontalScrollbarRightButton",
                                               "m_verticalScrollbar",
                                               "m_verticalScrollbarThumb",
                                               "m_verticalScrollbarUpButton",
                                               "m_verticalScrollbarDownButton",
                                               "m_ScrollView"};
        // Font, the twenty styles, the custom styles and the settings, in this order, as the
        // script declares them.
        transfer.Transfer(font, "m_Font");
        for (int i = 0; i < 20; ++i)
            transfer.Transfer(styles[i], kNames[i]);
        transfer.Transfer(customStyles, "m_CustomStyles");
        transfer.Transfer(settings, "m_Settings");
    }
};

bool AddBuiltinSkin(SerializedFileWriter& writer, const std::string& path, std::string& error)
{
    enum : int64_t
    {
        // The skin has the number in front of its backgrounds, and its script lies apart from
        // them. The font's number is the one AddBuiltinFont uses.
        kSkinLocal = 11000,
        kSkinScriptLocal = 12001,
        kFontLocal = 10102,
    };
    PersistentManager& manager = GetPersistentManager();
    SerializedFileWriter placeholder;
    if (!placeholder.WriteToFile(path) || manager.GetSerializedFileInternal(path) == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    const int fileIndex = manager.InsertPathNameInternal(path, false);
    auto instanceID = [&](int64_t local) { return manager.GetInstanceIDFromPathAndFileID(path, local); };

    // Holds the backgrounds first, in table order, then the script and the skin. The storing loop
    // depends on the backgrounds being at the front, and the clean-up at the end goes through the
    // whole list.
    std::vector<Object*> made;
    for (const SkinBackground& background : kSkinBackgrounds)
    {
        Texture2D* texture = Produce<Texture2D>(0);
        texture->Reset();
        texture->SetName(background.name);
        texture->InitTexture(kSkinTextureSize, kSkinTextureSize, kTexFormatRGBA32, 0);
        uint8_t* pixels = texture->GetRawImageData();
        for (int y = 0; y < kSkinTextureSize; ++y)
            for (int x = 0; x < kSkinTextureSize; ++x)
            {
                // With a side of 16 and an edge of 2, the columns and rows 0, 1, 14 and 15 belong
                // to the edge, and the 12 by 12 pixels between them to the fill.
                const bool edge = x < kSkinEdgeWidth || y < kSkinEdgeWidth || x >= kSkinTextureSize - kSkinEdgeWidth ||
                                  y >= kSkinTextureSize - kSkinEdgeWidth;
                // Four bytes per pixel, row after row.
                uint8_t* pixel = pixels + 4 * (y * kSkinTextureSize + x);
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = edge ? background.edge[channel] : background.fill[channel];
                pixel[3] = 255;
            }
        made.push_back(texture);
    }
    MonoScript* script = Produce<MonoScript>(0);
    script->Reset();
    script->SetName("GUISkin");
    script->SetNames("GUISkin", "VezodEngine", "VezodEngine.dll");
    made.push_back(script);
    MonoBehaviour* skin = Produce<MonoBehaviour>(0);
    skin->Reset();
    skin->SetName("GameSkin");
    // Names the script's place in the file, since the object made above has an ID of its own.
    skin->SetScriptReferenceInternal(PPtr<MonoScript>(instanceID(kSkinScriptLocal)));
    made.push_back(skin);

    StoredSkin stored;
    // The font is stored by AddBuiltinFont and is not in memory here; its place in the file is
    // enough for the reference.
    stored.font.SetInstanceID(instanceID(kFontLocal));
    const ColorRGBAf kText(0.9f, 0.9f, 0.9f, 1.0f);
    const ColorRGBAf kHotText(1.0f, 1.0f, 1.0f, 1.0f);
    // A style's name, its backgrounds by state (0 for none) and its offsets.
    auto style = [&](int index, const char* name, std::initializer_list<int64_t> states, RectOffset border, RectOffset margin,
                     RectOffset padding, int alignment) -> GUIStyle& {
        GUIStyle& target = stored.styles[index];
        target.m_Name = name;
        // The two normal states get the grey text, the others the brighter one.
        for (int state = 0; state < GUIStyle::kStateCount; ++state)
            target.m_States[state].textColor = state == GUIStyle::kNormal || state == GUIStyle::kOnNormal ? kText : kHotText;
        // The states in the style's order, at most eight.
        int state = 0;
        // The states are filled by position. A 0 leaves a state without a background but still
        // counts, so the entries after it keep their places.
        for (int64_t local : states)
        {
            if (local != 0)
                target.m_States[state].background.SetInstanceID(instanceID(local));
            ++state;
        }
        target.m_Offsets[GUIStyle::kBorder] = border;
        target.m_Offsets[GUIStyle::kMargin] = margin;
        target.m_Offsets[GUIStyle::kPadding] = padding;
        target.m_Alignment = alignment;
        // Returned so that a caller can add a setting that few styles have, such as wrapping or a
        // fixed size, in the same statement.
        return target;
    };
    enum
    {
        kUpperLeft = 0,
        kUpperCenter = 1,
        kMiddleLeft = 3,
        kMiddleCenter = 4
    };
    const RectOffset kNone;
    const RectOffset kEdge{4, 4, 4, 4};
    const RectOffset kSpace{4, 4, 4, 4};
    style(0, "box", {11001}, kEdge, kSpace, {4, 4, 4, 4}, kUpperCenter);
    // In the order of the states: normal, hover, active, one left without a background, then the
    // same three for a button that is switched on. The last of these reuses the active background.
    style(1, "button", {11006, 11003, 11002, 0, 11005, 11004, 11002}, kEdge, kSpace, {6, 6, 3, 3}, kMiddleCenter);
    style(2, "toggle", {11018, 11014, 11013, 0, 11016, 11015, 11017}, kEdge, kSpace, {8, 6, 3, 3}, kMiddleLeft);
    style(3, "label", {}, kNone, kSpace, {2, 2, 3, 3}, kUpperLeft).m_WordWrap = true;
    style(4, "textfield", {11024, 11026, 0, 11025, 11025}, kEdge, kSpace, {4, 4, 3, 3}, kUpperLeft).m_TextClipping = 1;
    GUIStyle& area = style(5, "textarea", {11024, 11026, 0, 11025, 11025}, kEdge, kSpace, {4, 4, 3, 3}, kUpperLeft);
    area.m_WordWrap = true;
    area.m_TextClipping = 1;
    style(6, "window", {11023, 0, 0, 0, 11022}, kEdge, kNone, {8, 8, 4, 8}, kUpperCenter);
    // A fixed height keeps the slider thin while its width follows the layout. The vertical styles
    // fix their width instead.
    style(7, "horizontalslider", {11009}, {3, 3, 3, 3}, kSpace, {-1, -1, 0, 0}, kUpperLeft).m_FixedHeight = 12;
    style(8, "horizontalsliderthumb", {11011, 11012, 11010}, {4, 4, 4, 4}, kNone, {7, 7, 0, 0}, kUpperLeft).m_FixedHeight = 12;
    style(9, "verticalslider", {11021}, {3, 3, 3, 3}, kSpace, {0, 0, -1, -1}, kUpperLeft).m_FixedWidth = 12;
    style(10, "verticalsliderthumb", {11011, 11012, 11010}, {4, 4, 4, 4}, kNone, {0, 0, 7, 7}, kUpperLeft).m_FixedWidth = 12;
    style(11, "horizontalscrollbar", {11008}, {3, 3, 3, 3}, {4, 4, 1, 4}, {0, 0, 0, 0}, kUpperLeft).m_FixedHeight = 15;
    style(12, "horizontalscrollbarthumb", {11007}, {4, 4, 4, 4}, kNone, {6, 6, 0, 0}, kUpperLeft).m_FixedHeight = 13;
    // Scrollbar buttons draw as small buttons, 15 pixels square.
    const std::initializer_list<int64_t> kButtonStates = {11006, 11003, 11002};
    for (int index : {13, 14, 17, 18})
    {
        static const char* const kNames[] = {"horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton", "verticalscrollbarupbutton",
                                             "verticalscrollbardownbutton"};
        // Maps the four style indices to the four names: 13 and 14 give 0 and 1, 17 and 18 give 2
        // and 3.
        GUIStyle& button = style(index, kNames[index < 17 ? index - 13 : index - 15], kButtonStates, kEdge, kNone, kNone, kMiddleCenter);
        button.m_FixedWidth = 15;
        button.m_FixedHeight = 15;
    }
    style(15, "verticalscrollbar", {11020}, {3, 3, 3, 3}, {1, 4, 4, 4}, {0, 0, 0, 0}, kUpperLeft).m_FixedWidth = 15;
    style(16, "verticalscrollbarthumb", {11019}, {4, 4, 4, 4}, kNone, {0, 0, 6, 6}, kUpperLeft).m_FixedWidth = 13;
    // The scroll view frames its contents with the box's background.
    style(19, "scrollview", {11001}, kEdge, kNone, {1, 1, 1, 1}, kUpperLeft);
    // Thumbs and scrollbar buttons keep their own width.
    for (int index : {8, 10, 12, 13, 14, 16, 17, 18})
        stored.styles[index].m_StretchWidth = false;
    // Custom styles, found by name: a centred caption and a framed panel.
    stored.customStyles.resize(2);
    {
        GUIStyle& caption = stored.customStyles[0];
        // Copied from the label after that style is complete, then changed where the caption
        // differs. The panel starts from the box in the same way.
        caption = stored.styles[3];
        caption.m_Name = "caption";
        caption.m_Alignment = kUpperCenter;
        caption.m_WordWrap = false;
        GUIStyle& panel = stored.customStyles[1];
        panel = stored.styles[0];
        panel.m_Name = "panel";
        panel.m_Alignment = kUpperLeft;
    }
    // The caret in the text grey, the selection in the skin's blue.
    stored.settings.cursorColor = kText;
    stored.settings.selectionColor = ColorRGBAf(0.3f, 0.45f, 0.75f, 1.0f);

    manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
    // The texture and its identifier are matched by index, which relies on the order in which the
    // list was filled.
    for (size_t index = 0; index < std::size(kSkinBackgrounds); ++index)
        writer.AddObject(*made[index], kSkinBackgrounds[index].local, kTransferFileReferences);
    writer.AddObject(*script, kSkinScriptLocal, kTransferFileReferences);
    // The skin is a script component, so its fields are stored through their own Transfer together
    // with a type tree, under the reference to the script's number.
    const bool storedSkin = AddScriptComponentWithData(writer, *skin, kSkinLocal, stored, 0, kSkinScriptLocal, kTransferFileReferences);
    manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    manager.UnloadStream(path);
    // Everything made here has been copied into the writer by now and is released whether or not
    // the skin was stored.
    for (Object* object : made)
        DestroySingleObject(object);
    if (!storedSkin)
        error = "the skin's fields cannot be stored";
    return storedSkin;
}

// The built-in resources file the player finds beside its data folder: the
// textures and shaders the engine looks up by name, under the local
// identifiers the built-in resource table gives them.
bool WriteBuiltinResources(const std::string& path)
{
    // The render settings' default spot-light cookie, and the engine's "press
    // Esc to exit" notice (its back and its text) and warning sign, which the
    // built-in resource table lists beside it.
    struct BuiltinTexture
    {
        // One row per texture: its identifier, its name, the generated picture, the size and
        // whether it has smaller levels.
        int64_t local;
        const char* name;
        const char* source;
        // The width in pixels. The "escape-text" picture is an eighth as high, so 128 gives a
        // texture of 128 by 16.
        int size;
        bool mipMaps;
    };
    const BuiltinTexture textures[] = {
        {10001, "Soft", "spot", 32, true},
        {10401, "EscToExit_back", "panel", 32, false},
        {10402, "EscToExit_text", "escape-text", 128, false},
        {10411, "WarningSign", "warning", 32, false},
    };
    SerializedFileWriter writer;
    std::string error;
    // A made object stored under its local identifier and destroyed again.
    auto store = [&](Object* made, int64_t local, const std::string& what) {
        // Takes the result of a maker directly, so one place handles a failed object. The reason
        // is the one the maker has left in error.
        if (made == nullptr)
            return Fail("the built-in " + what + ": " + error);
        // The object is destroyed right after it was added, so the writer must not need it again.
        // These objects are stored without file references, as they do not refer to others.
        writer.AddObject(*made, local);
        DestroySingleObject(made);
        return true;
    };
    for (const BuiltinTexture& builtin : textures)
    {
        TextureSpec spec;
        spec.className = "Texture2D";
        spec.name = builtin.name;
        spec.source = builtin.source;
        spec.size = builtin.size;
        spec.mipMaps = builtin.mipMaps;
        // The arguments are evaluated before the call, so error is already filled when store looks
        // at it.
        if (!store(MakeTexture(spec, error), builtin.local, std::string("texture ") + builtin.name))
            return false;
    }
    // The primitives' meshes under both of their names (the older files of a
    // shape hold the same mesh), then the deferred paths' light volumes.
    struct BuiltinMesh
    {
        int64_t local;
        const char* name;
        // The generated shape. Two rows may name the same one: 10200 and 10207 hold the same
        // sphere under different names.
        const char* shape;
    };
    const BuiltinMesh meshes[] = {
        {10200, "Sphere", "sphere"},         {10202, "Cube", "cube"},
        {10203, "Cylinder", "cylinder"},     {10204, "Plane", "plane"},
        {10205, "Capsule", "capsule"},       {10206, "New-Cylinder", "cylinder"},
        {10207, "New-Sphere", "sphere"},     {10208, "New-Capsule", "capsule"},
        {10209, "New-Plane", "plane"},       {10210, "Quad", "quad"},
        {10211, "icosphere", "icosphere"},   {10212, "icosahedron", "icosahedron"},
        {10213, "pyramid", "pyramid"},
    };
    for (const BuiltinMesh& builtin : meshes)
    {
        MeshSpec spec;
        spec.name = builtin.name;
        spec.shape = builtin.shape;
        if (!store(MakeShapeMesh(spec, error), builtin.local, std::string("mesh ") + builtin.name))
            return false;
    }
    // The error shader and the clear shader, as shader assets.
    if (!AddBuiltinShaders(writer, VEZOD_BUILTIN_SHADERS_DIR, error))
        return Fail("the built-in shaders: " + error);
    // The script assets of the developer console and of the permission
    // dialog: classes of the engine's assembly, named as the GUI skin's is.
    for (const std::pair<int64_t, const char*>& builtin : {std::make_pair(int64_t(11998), "DeveloperConsole"),
                                                          std::make_pair(int64_t(11999), "UserAuthorizationDialog")})
    {
        // Made with an ID of its own, since no other object of this file refers to it from memory.
        MonoScript* script = Produce<MonoScript>(0);
        script->Reset();
        script->SetName(builtin.second);
        script->SetNames(builtin.second, "VezodEngine", "VezodEngine.dll");
        if (!store(script, builtin.first, std::string("script ") + builtin.second))
            return false;
    }
    // The font, the skin and the sprite material each put an empty placeholder at this path and
    // unload it again. They come before the final write, which replaces the last of them, and
    // after the shaders whose numbers they refer to.
    if (!AddBuiltinFont(writer, path, error))
        return Fail("the built-in font: " + error);
    if (!AddBuiltinSkin(writer, path, error))
        return Fail("the built-in GUI skin: " + error);
    if (!AddBuiltinSpriteMaterial(writer, path, error))
        return Fail("the built-in sprite material: " + error);
    // The writer has gathered everything by now, so this is the first time the file gets its
    // contents.
    if (!writer.WriteToFile(path))
        return Fail("cannot write " + path);
    return true;
}
}  // namespace

bool ReadDemoDescription(const std::string& path, std::string& errors)
{
    DemoDescription description;
    // Set for the duration of this one call. The sink is a single global, so two threads must not
    // read descriptions at the same time.
    g_FailureSink = &errors;
    const bool read = ReadDescription(path, description);
    g_FailureSink = nullptr;
    // Only the verdict and the reasons leave the function; the description itself is dropped.
    // Files are not written, which makes this usable as a plain check.
    return read;
}

int DemoBuilderMain(int argc, char** argv)
{
    // The program's name and two arguments. A wrong count has an exit code of its own, 2, apart
    // from the 1 of a failed build.
    if (argc != 3)
    {
        fprintf(stderr, "usage: vezod-build-demo DESCRIPTION DATA_FOLDER\n");
        return 2;
    }
    DemoDescription description;
    // Read before the engine is started, so a bad description ends the command early and without
    // touching the data folder.
    if (!ReadDescription(argv[1], description))
        return 1;
    StartEngine();
    std::string folder = argv[2];
    // The reason has already been printed by Fail, here and in the other steps, so the exit code
    // is all that remains to be given.
    if (!WriteMainData(description, AppendPathName(folder, "mainData")))
        return 1;
    // A writer without objects gives a valid empty file.
    SerializedFileWriter assets;
    if (!assets.WriteToFile(AppendPathName(folder, "sharedassets0.assets")))
    {
        Fail("cannot write the shared assets");
        return 1;
    }
    // Goes into the folder that contains the data folder: for out/Demo_Data the file is out/vezod
    // default resources.
    if (!WriteBuiltinResources(AppendPathName(DeleteLastPathNameComponent(folder), "vezod default resources")))
        return 1;
    return 0;
}

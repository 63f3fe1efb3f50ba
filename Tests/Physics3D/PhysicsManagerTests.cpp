// The manager's settings, its stored form, the filter shader, start-up and
// world destruction, and the adapters the kit is created with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Physics3D/PhysXAdapters.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"
#include "Tests/Support/LogCapture.h"

using physx::PxFilterData;
using physx::PxFilterFlags;
using physx::PxPairFlags;

// Three setter behaviours are pinned here: the contact offset refuses a bad value and logs, the
// iteration count clamps into 1 to 100, and the two sleep velocities don't keep what they are
// given.
TEST(PhysicsManagerSettings, CheckedSettingsKeepTheirOldValueOrClamp)
{
    PhysicsScene scene;
    PhysicsManager& manager = scene.Manager();
    // NaN is in the list because it fails every ordered comparison: a setter that tested for
    // offset <= 0 would let it through, one that requires offset > 0 refuses it.
    for (float offset : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        LogCapture capture;
        manager.SetDefaultContactOffset(offset);
        // An ASSERT, since the next line indexes Errors()[0] and must not run on an empty list.
        ASSERT_EQ(1u, capture.Errors().size()) << offset;
        EXPECT_EQ("The default contact offset must be greater than zero", capture.Errors()[0]);
        // No valid offset is set in this test, so 0.01 is the start value surviving each refusal.
        EXPECT_FLOAT_EQ(0.01f, manager.GetDefaultContactOffset());
    }
    const struct
    {
        // The stored value is the set one clamped to 1..100: 0 and -5 become 1, 1000 becomes 100,
        // and both end values pass unchanged.
        int set, stored;
    } counts[] = {{0, 1}, {-5, 1}, {1, 1}, {37, 37}, {100, 100}, {1000, 100}};
    for (const auto& row : counts)
    {
        manager.SetSolverIterationCount(row.set);
        EXPECT_EQ(row.stored, manager.GetSolverIterationCount()) << row.set;
    }
    // These setters are accepted but have no visible effect: after 3 is passed to each, both
    // getters still return 0.
    manager.SetSleepVelocity(3.0f);
    manager.SetSleepAngularVelocity(3.0f);
    EXPECT_EQ(0.0f, manager.GetSleepVelocity());
    EXPECT_EQ(0.0f, manager.GetSleepAngularVelocity());
}

TEST(PhysicsManagerSettings, GravityWakesBodiesOnlyWhenItChanges)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("sleeper", Vector3f(0, 1, 0));
    body.Sleep();
    // This is the gravity already in force, so the setter has to compare before it wakes anything;
    // waking on each call would fail the next check.
    scene.Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_TRUE(body.IsSleeping());
    scene.Manager().SetGravity(Vector3f(0.0f, -1.62f, 0.0f));
    EXPECT_FALSE(body.IsSleeping());
    // Read from the kit's scene and not from the manager, to show that the setter passes the value
    // on at once.
    EXPECT_FLOAT_EQ(-1.62f, gPhysicsScene->getGravity().y);
    scene.Manager().SetBounceThreshold(5.0f);
    EXPECT_FLOAT_EQ(5.0f, gPhysicsScene->getBounceThresholdVelocity());
    // Reset puts gravity and the threshold back, the matrix keeps its rows.
    scene.Manager().IgnoreCollision(3, 4, true);
    scene.Manager().Reset();
    EXPECT_FLOAT_EQ(-9.81f, scene.Manager().GetGravity().y);
    EXPECT_FLOAT_EQ(2.0f, scene.Manager().GetBounceThreshold());
    EXPECT_TRUE(scene.Manager().GetIgnoreCollision(3, 4));
}

namespace
{
// The manager's stored fields in their stored order, written by the project's
// streamed writer.
struct StoredPhysicsManager
{
    // These defaults are what a case stores when it overrides nothing. The rows of the matrix
    // start empty and are filled by each test case.
    Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f);
    PPtr<Object> defaultMaterial;
    float bounceThreshold = 2.0f;
    float sleepThreshold = 0.005f;
    float contactOffset = 0.01f;
    int solverIterations = 6;
    bool queriesHitTriggers = true;
    bool adaptiveForce = false;
    std::vector<uint32_t> matrix;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gravity, "m_Gravity");
        // The member is a PPtr<Object>, so the type name is given by hand to match the reference
        // type the manager stores.
        transfer.TransferWithTypeString(defaultMaterial, "m_DefaultMaterial", "PPtr<PhysicMaterial>");
        transfer.Transfer(bounceThreshold, "m_BounceThreshold");
        transfer.Transfer(sleepThreshold, "m_SleepThreshold");
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(solverIterations, "m_SolverIterationCount");
        transfer.Transfer(queriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(adaptiveForce, "m_EnableAdaptiveForce");
        // The two flags before this leave the stream off a boundary; the padding has to sit at the
        // same place as in the manager's own transfer, or the matrix length would be read from the
        // wrong bytes.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// Runs the struct through the streamed writer and returns the raw bytes that ReadStored feeds to a
// real manager. Writer and reader use the same template argument and instruction flags, so the two
// layouts agree.
dynamic_array<uint8_t> WriteStored(StoredPhysicsManager& stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    stored.Transfer(transfer);
    // Writing is completed before the bytes are returned, as the writer is a cached one. It is an
    // EXPECT because a gtest ASSERT returns void and can't be used in a function with a result.
    EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// Reads the bytes into the object through its own virtual transfer, so the checks under test run
// as they would on stored data. Returns false if the object asked for more bytes than were stored,
// which is how a field order or padding mismatch can show up.
bool ReadStored(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, object.GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    // Taken before End() closes the reader, so that the answer describes the transfer itself.
    const bool inBounds = !transfer.GetCachedReader().IsOutOfBounds();
    transfer.GetCachedReader().End();
    return inBounds;
}
}  // namespace

// Stored matrices of other row counts are brought to 32 rows when read; bad
// stored offsets are refused and iteration counts clamped.
TEST(PhysicsManagerSettings, StoredSettingsAreCheckedWhenRead)
{
    PhysicsScene scene;
    // Traced for 31 rows, offset 0 and 0 iterations: row 31 is filled with 0xFFFFFFFF, the offset
    // is refused and stays 0.01 with one error, and the iterations become 1. With 33 rows the last
    // is dropped. Only the refused offset logs; clamping and resizing are silent.
    const struct
    {
        size_t rows;
        float offset;
        int iterations;
        float expectedOffset;
        int expectedIterations;
        size_t errors;
    } cases[] = {
        {0, 0.02f, 6, 0.02f, 6, 0},
        {31, 0.0f, 0, 0.01f, 1, 1},
        {33, -1.0f, 1000, 0.01f, 100, 1},
        {32, 0.5f, 12, 0.5f, 12, 0},
    };
    for (const auto& row : cases)
    {
        StoredPhysicsManager stored;
        // Half the bits are clear, so a row that came from the stream can be told from one filled
        // in with 0xFFFFFFFF.
        stored.matrix.assign(row.rows, 0x0000FFFFu);
        stored.contactOffset = row.offset;
        stored.solverIterations = row.iterations;
        // Differs from the default in all three components, so the later check on y proves that
        // the stored value was taken.
        stored.gravity = Vector3f(1.0f, -2.0f, 3.0f);
        const dynamic_array<uint8_t> bytes = WriteStored(stored);
        // Each case gets a fresh manager instead of scene.Manager(), so a refused offset falls
        // back to the initial 0.01 and not to a value left by the case before. The loop destroys
        // it at its end.
        PhysicsManager& target = *static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Opened after the manager is produced, so that the error count covers the read alone.
        LogCapture capture;
        ASSERT_TRUE(ReadStored(target, bytes)) << row.rows;
        EXPECT_EQ(row.errors, capture.Errors().size()) << row.rows;
        ASSERT_EQ(32u, target.GetLayerCollisionMatrix().size()) << row.rows;
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(i < row.rows ? 0x0000FFFFu : 0xFFFFFFFFu, target.GetLayerCollisionMatrix()[i]) << row.rows << " row " << i;
        EXPECT_FLOAT_EQ(row.expectedOffset, target.GetDefaultContactOffset()) << row.rows;
        EXPECT_EQ(row.expectedIterations, target.GetSolverIterationCount()) << row.rows;
        EXPECT_FLOAT_EQ(-2.0f, target.GetGravity().y);
        DestroySingleObject(&target);
    }
}

TEST(PhysicsFiltering, LayerIgnoresAreSymmetricAndBadLayersChangeNothing)
{
    PhysicsScene scene;
    PhysicsManager& manager = scene.Manager();
    // A coarse sample of pairs, layers 0, 7, 14, 21, 28 against 0, 5 and so on to 30: a new
    // manager ignores none of them.
    for (int a = 0; a < 32; a += 7)
        for (int b = 0; b < 32; b += 5)
            EXPECT_FALSE(manager.GetIgnoreCollision(a, b));
    manager.IgnoreCollision(8, 9, true);
    EXPECT_TRUE(manager.GetIgnoreCollision(9, 8));
    EXPECT_TRUE(manager.GetIgnoreCollision(8, 9));
    manager.IgnoreCollision(12, 12, true);
    // A layer ignoring itself clears a single bit in its own row: bit 12 off gives 0xFFFFEFFF. The
    // earlier call for 8 and 9 has not touched this row.
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 12), manager.GetLayerCollisionMatrix()[12]);
    const std::vector<uint32_t> before = manager.GetLayerCollisionMatrix();
    // The first layer bad, the second bad, and both bad.
    for (auto layers : {std::make_pair(32, 0), std::make_pair(0, -1), std::make_pair(40, 40)})
    {
        LogCapture capture;
        manager.IgnoreCollision(layers.first, layers.second, true);
        EXPECT_FALSE(manager.GetIgnoreCollision(layers.first, layers.second));
        // One error from IgnoreCollision and one from GetIgnoreCollision. The pair (40, 40) also
        // gives two, so a call logs once however many of its layers are bad.
        ASSERT_EQ(2u, capture.Errors().size());
        EXPECT_EQ("layer numbers must be between 0 and 31", capture.Errors()[0]);
    }
    EXPECT_EQ(before, manager.GetLayerCollisionMatrix());
}

// The shader on raw filter words: layer and notification bits in word0, the
// actor kind and continuous bits in word2.
TEST(PhysicsFiltering, TheShaderOnRawLayerWords)
{
    PhysicsScene scene;
    // The shader is static and is handed no matrix, yet the "ignored layers" rows depend on this
    // call: it looks the pair up in the manager's matrix.
    scene.Manager().IgnoreCollision(8, 9, true);
    const physx::PxU32 trigger = physx::PxFilterObjectFlag::eTRIGGER;
    // In word0 the low byte is the layer and the bits above it, shifted down by 8, are added to
    // the pair flags: 0x21C00 gives 0x21C, and 0x21405 gives 0x214 with layer 5. In word2 the rows
    // use 1 for static, 2 for a body, 4 for continuous, 8 for continuous dynamic and 0x10 for no
    // collisions, so 0x12 is a body without collisions.
    const struct
    {
        const char* name;
        // The kit's object attributes: 0 is a static actor and 1 a dynamic one, with the trigger
        // bit added where the shape is a trigger.
        physx::PxU32 attributes0;
        PxFilterData d0;
        physx::PxU32 attributes1;
        PxFilterData d1;
        PxFilterFlags filter;
        // 0x401 is the plain colliding pair, and 0x14 replaces it when either side is a trigger.
        // 0x801 is added for a continuous body against a static, or a continuous dynamic one
        // against a body; two bodies that are merely continuous don't get it.
        PxPairFlags pairFlags;
    } cases[] = {
        {"two bodies", 1, {0, 0, 2, 0}, 1, {0, 0, 2, 0}, 0, 0x401},
        {"stay handler", 1, {0x21C00, 0, 2, 0}, 0, {0, 0, 1, 0}, 0, 0x21C | 0x401},
        {"enter handler", 1, {0, 0, 2, 0}, 0, {0x21405, 0, 1, 0}, 0, 0x214 | 0x401},
        {"trigger", 1 | trigger, {0, 0, 2, 0}, 0, {0, 0, 1, 0}, 0, 0x14},
        {"trigger with handler", 1, {0x21400, 0, 2, 0}, trigger, {0, 0, 1, 0}, 0, 0x214},
        {"continuous vs static", 1, {0, 0, 2 | 4, 0}, 0, {0, 0, 1, 0}, 0, 0x401 | 0x801},
        {"continuous vs continuous", 1, {0, 0, 2 | 4, 0}, 1, {0, 0, 2 | 4, 0}, 0, 0x401},
        {"continuous dynamic vs body", 1, {0, 0, 2 | 4 | 8, 0}, 1, {0, 0, 2, 0}, 0, 0x401 | 0x801},
        {"continuous trigger", 1 | trigger, {0, 0, 2 | 4, 0}, 0, {0, 0, 1, 0}, 0, 0x14 | 0x801},
        {"no collisions first", 1, {0, 0, 0x12, 0}, 0, {0, 0, 1, 0}, physx::PxFilterFlag::eSUPPRESS, 0xBEEF},
        {"no collisions second", 1, {0, 0, 2, 0}, 1, {0, 0, 0x1E, 0}, physx::PxFilterFlag::eSUPPRESS, 0xBEEF},
        {"ignored layers", 1, {8, 0, 2, 0}, 1, {9, 0, 2, 0}, physx::PxFilterFlag::eSUPPRESS, 0xBEEF},
        {"ignored layers swapped", 1, {9, 0, 2, 0}, 0, {8, 0, 1, 0}, physx::PxFilterFlag::eSUPPRESS, 0xBEEF},
        {"layers not ignored", 1, {8, 0, 2, 0}, 1, {10, 0, 2, 0}, 0, 0x401},
    };
    for (const auto& row : cases)
    {
        // A marker value. Suppressed rows expect it back, so the shader must leave the flags alone
        // there; the other rows show that it overwrites them instead of adding bits to what was
        // passed in.
        PxPairFlags flags = 0xBEEF;
        const PxFilterFlags filter = PhysicsManager::SimulationFilterShader(row.attributes0, row.d0, row.attributes1, row.d1, flags, nullptr, 0);
        EXPECT_EQ(row.filter, filter) << row.name;
        EXPECT_EQ(row.pairFlags, flags) << row.name;
    }
    // A layer past 31 in raw words logs and collides as though not ignored.
    LogCapture capture;
    PxPairFlags flags = 0;
    EXPECT_EQ(0, PhysicsManager::SimulationFilterShader(1, PxFilterData(40, 0, 2, 0), 1, PxFilterData(9, 0, 2, 0), flags, nullptr, 0));
    EXPECT_EQ(0x401, flags);
    EXPECT_EQ(1u, capture.Errors().size());
}

// An asymmetric stored matrix is used as stored: row of the first shape's layer.
TEST(PhysicsFiltering, IgnoredLayersStopCollidingAndComeBackAfterRefiltering)
{
    PhysicsScene scene;
    // The sizes are half extents: the floor's top is at -0.5 + 0.5 = 0, so the attached box with
    // half height 0.5 comes to rest with its centre at y = 0.5.
    scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(10, 0.5f, 10), 9);
    Rigidbody& body = scene.MakeBody("layer 8", Vector3f(0, 0.6f, 0));
    scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0, 0), 8);
    for (int step = 0; step < 30; ++step)
        scene.Step();
    EXPECT_NEAR(0.5f, body.GetPosition().y, 0.02f);
    // The body is resting on the floor at this point, so the change has to reach a pair already in
    // contact, not just pairs that meet later.
    scene.Manager().IgnoreCollision(8, 9, true);
    for (int step = 0; step < 30; ++step)
        scene.Step();
    EXPECT_LT(body.GetPosition().y, -0.5f);
    scene.Manager().IgnoreCollision(8, 9, false);
    const float fallen = body.GetPosition().y;
    // The body is below the floor by now, so it is put back just above its rest height. The matrix
    // is restored first, so that the pair is allowed to collide when they meet again.
    body.GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(0, 0.55f, 0)));
    // Without this the speed gained in the fall would carry over into the landing.
    body.GetActor()->setLinearVelocity(physx::PxVec3(0, 0, 0));
    for (int step = 0; step < 30; ++step)
        scene.Step();
    EXPECT_NEAR(0.5f, body.GetPosition().y, 0.02f) << "from " << fallen;
}

TEST(PhysicsStartUp, TheModuleTheClassesAndTheHooks)
{
    EnsurePhysicsEngine();
    const Object::RTTI* body = Object::ClassIDToRTTI(kRigidbodyClassID);
    const Object::RTTI* manager = Object::ClassIDToRTTI(kPhysicsManagerClassID);
    const Object::RTTI* collider = Object::ClassIDToRTTI(kColliderClassID);
    ASSERT_NE(nullptr, body);
    ASSERT_NE(nullptr, manager);
    ASSERT_NE(nullptr, collider);
    EXPECT_NE(nullptr, body->factory);
    EXPECT_TRUE(body->isSealed);
    EXPECT_TRUE(collider->isAbstract);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsFixedUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsRefreshWhenPaused);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate);
    ASSERT_NE(nullptr, gPhysicsSDK);
    // The hole material is the first material, hence the default one.
    physx::PxMaterial* first = PhysicsManager::GetDefaultPxMaterial();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2u, gPhysicsSDK->getNbMaterials());
    // Compares the whole flag word, so any scene flag set besides CCD fails here.
    EXPECT_EQ(physx::PxU32(physx::PxSceneFlag::eENABLE_CCD), gPhysicsScene->getFlags());
    EXPECT_FLOAT_EQ(0.4f, gPhysicsScene->getSceneDesc().wakeCounterResetValue);

    // Shut down and start again: the hooks go and come back, the kit with them.
    ShutDownPhysicsEngine();
    EXPECT_EQ(nullptr, gPhysicsSDK);
    EXPECT_EQ(nullptr, gPhysicsScene);
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.PhysicsFixedUpdate);
    EnsurePhysicsEngine();
    EXPECT_NE(nullptr, gPhysicsScene);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsFixedUpdate);
}

namespace
{
// Filler for the callback list; just its address matters.
void Dummy() {}
}  // namespace

TEST(PhysicsStartUp, AFullWorldDestructionListIsReported)
{
    // Takes the engine's own callback off the list, so that the start-up below has to register
    // again and finds no room.
    ShutDownPhysicsEngine();
    CallbackArray<>& list = GlobalCallbacks::Get().didDestroyWorld;
    // Callbacks registered by others stay in place; the clean-up below returns to this count.
    const int before = list.Count();
    while (list.Count() < CallbackArray<>::kMaxCallback)
        list.Register(&Dummy);
    {
        LogCapture capture;
        EnsurePhysicsEngine();
        EXPECT_TRUE(capture.Contains("Callback registration failed. Increase kMaxCallback."));
    }
    // The same function was registered many times, so this loop relies on each Unregister removing
    // at least one entry.
    while (list.Count() > before)
        list.Unregister(&Dummy);
    // The engine running now started without its world-destruction callback. Restarting it with
    // room in the list registers the callback, which the count of before + 1 confirms, and leaves
    // later tests a complete engine.
    ShutDownPhysicsEngine();
    EnsurePhysicsEngine();
    EXPECT_EQ(before + 1, list.Count());
}

// The world-destruction callback rebuilds the scene only when no rigid actor is left.
TEST(PhysicsStartUp, WorldDestructionRebuildsAnEmptySceneOnly)
{
    PhysicsScene scene;
    Rigidbody& survivor = scene.MakeBody("survivor", Vector3f(0, 1, 0));
    gPhysicsScene->setBounceThresholdVelocity(7.0f);  // a mark the rebuilt scene would lose
    // Invoked twice, so that a first call which quietly changed something would show in the
    // second.
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    EXPECT_FLOAT_EQ(7.0f, gPhysicsScene->getBounceThresholdVelocity());
    EXPECT_EQ(gPhysicsScene, survivor.GetActor()->getScene());
    scene.Destroy(survivor.GetGameObject());
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    // The mark of 7 is gone and the manager's threshold of 2 is back, which shows that the scene
    // was built anew from the settings.
    EXPECT_FLOAT_EQ(2.0f, gPhysicsScene->getBounceThresholdVelocity());
    EXPECT_EQ(0u, gPhysicsScene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    // A rebuilt scene has to be connected to the manager again, or its contact and trigger events
    // would go nowhere.
    EXPECT_EQ(&scene.Manager(), gPhysicsScene->getSimulationEventCallback(0));
    // The new scene steps.
    Rigidbody& next = scene.MakeBody("next", Vector3f(0, 1, 0));
    scene.Step();
    EXPECT_LT(next.GetPosition().y, 1.0f);
}

TEST(PhysicsAdapters, ErrorCodesReachTheLogAsTheirKind)
{
    // Both warning kinds listed are dropped, debug info makes two entries of which one is an
    // error, and the other codes make one error each. 512 is no enumerator of the kit, so it shows
    // that an unknown code is reported and not lost.
    const struct
    {
        physx::PxErrorCode::Enum code;
        size_t lines, errors;
    } cases[] = {
        {physx::PxErrorCode::ePERF_WARNING, 0, 0},
        {physx::PxErrorCode::eDEBUG_WARNING, 0, 0},
        {physx::PxErrorCode::eDEBUG_INFO, 2, 1},
        {physx::PxErrorCode::eINVALID_PARAMETER, 1, 1},
        {physx::PxErrorCode::eINTERNAL_ERROR, 1, 1},
        {static_cast<physx::PxErrorCode::Enum>(512), 1, 1},
    };
    for (const auto& row : cases)
    {
        LogCapture capture;
        gErrorStream.reportError(row.code, "kit message", "kit/File.cpp", 42);
        EXPECT_EQ(row.lines, capture.Entries().size()) << row.code;
        EXPECT_EQ(row.errors, capture.Errors().size()) << row.code;
        // The message arrives as given, with the file name and line number left out of its text.
        for (const CapturedLog& entry : capture.Entries())
            EXPECT_EQ("kit message", entry.message);
    }
}

TEST(PhysicsAdapters, TheCompletionTaskRunsAfterTheStep)
{
    EnsurePhysicsEngine();
    EXPECT_STREQ("Completion Task", s_SceneCompletionTask.getName());
    // Must come before simulate: it makes the task pending again and gives it the one reference
    // the test holds.
    s_SceneCompletionTask.Prepare(*gPhysicsScene);
    EXPECT_FALSE(s_SceneCompletionTask.IsDone());
    EXPECT_EQ(1, s_SceneCompletionTask.getReference());
    gPhysicsScene->simulate(0.02f, &s_SceneCompletionTask);
    // The step holds a reference until it is done.
    EXPECT_FALSE(s_SceneCompletionTask.IsDone());
    // Gives up the test's own reference from Prepare; while it is held, the task can't run even if
    // the step has finished.
    s_SceneCompletionTask.removeReference();
    EXPECT_TRUE(s_SceneCompletionTask.IsDone());
    // Each simulate needs its fetchResults; without it the shared scene would stay in mid-step for
    // whatever uses it next.
    EXPECT_TRUE(gPhysicsScene->fetchResults(true));
}

namespace
{
// The kit's objects are released at the end, as the engine's class cleanup does.
class PhysicsEngineEnvironment : public ::testing::Environment
{
public:
    // gtest calls this once after the last test, so the tests can share one running engine and
    // needn't shut it down themselves.
    void TearDown() override { ShutDownPhysicsEngine(); }
};
// The variable exists for its initialiser, which registers the environment before main runs the
// tests. gtest takes ownership of the object, so it must not be deleted here.
const ::testing::Environment* const s_PhysicsEnvironment = ::testing::AddGlobalTestEnvironment(new PhysicsEngineEnvironment);
}  // namespace

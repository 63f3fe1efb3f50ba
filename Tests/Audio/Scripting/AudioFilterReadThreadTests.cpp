// A script's OnAudioFilterRead on the mixer's own thread (a real-time output)
// while the main thread changes its filter: disables and enables it, sets the
// script's fields, stops and plays its source, runs the manager's frames, and
// at last destroys it. Built with ThreadSanitizer in the thread build, where
// a race between the two threads fails the test.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Invocation/ScriptingArguments.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

namespace
{
int Blocks()
{
    ScriptingArguments none;
    return InvokeGameInt("FilterProbe", "Blocks", none);
}

// Whether the filter gets a block more than it had (within a time that only
// a fault takes).
bool AnotherBlock()
{
    const int from = Blocks();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Blocks() <= from)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
}  // namespace

TEST(AudioFilterReadThreads, TheMixerRunsTheScriptWhileTheMainThreadChangesItsFilter)
{
    StartMonoForTests();
    LoadTestScripts();
    RestoreTestScriptManager();
    // The audio module's interface, through which behaviours make their filters.
    if (GetIAudio() == nullptr)
        ModuleManager::Get().GetInitializeModuleList().Invoke();
    FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND);
    {
        TestAudioManager manager;
        Vezod::GameObject* gameObject = MonoCreateGameObject("Filtered");
        std::string error;
        AudioSource* source = static_cast<AudioSource*>(AddComponent(*gameObject, "AudioSource", &error));
        ASSERT_NE(source, nullptr) << error;
        MonoObject* probe = MonoAddComponentWithType(*gameObject, scripting_class_get_object(GameClass("FilterProbe")));
        ASSERT_NE(probe, nullptr);
        MonoBehaviour* behaviour = GetMonoBehaviourFromScriptingWrapper(probe);
        ASSERT_NE(behaviour, nullptr);
        // Without a clip the source plays its script filter as a generator,
        // from the manager's next frame on.
        source->Play();
        manager->Update();
        ASSERT_TRUE(AnotherBlock());
        for (int i = 0; i < 40; ++i)
        {
            switch (i % 4)
            {
            case 0:
                behaviour->SetEnabled(false);
                behaviour->SetEnabled(true);
                break;
            case 1:
            {
                ScriptingArguments arguments;
                arguments.AddObject(probe);
                arguments.AddFloat(0.05f * float(i % 7));
                InvokeGameInt("FilterProbe", "SetGain", arguments);
                break;
            }
            case 2:
                source->Stop(true);
                source->Play();
                manager->Update();
                break;
            default:
                manager->Update();
            }
            ASSERT_TRUE(AnotherBlock()) << "step " << i;
        }
        // Destroyed while the mixer runs it: its unit goes once the block in
        // its callback is done, and it gets no block after.
        DestroyObjectHighLevel(gameObject, false);
        const int blocks = Blocks();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(Blocks(), blocks);
    }
    FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
}

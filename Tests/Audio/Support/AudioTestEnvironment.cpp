// Registers the engine's classes, starts the file system and makes every sound
// system of these tests start on the not-real-time output, which mixes only when
// a test asks.
#include <gtest/gtest.h>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

namespace
{
class AudioTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!FileSystemIsMounted())
            FileSystem::Start();
        // As the player starts: the identifiers before the classes register their
        // handlers (listeners and sources hear of filters added beside them).
        Vezod::GameObject::InitializeMessageIdentifiers();
        EnsurePlayerClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    }
};

const ::testing::Environment* const s_AudioEnvironment = ::testing::AddGlobalTestEnvironment(new AudioTestEnvironment);
}

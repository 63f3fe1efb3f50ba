// VezodEngine.SocialPlatforms.GameCenter: GameCenterPlatform and GcLeaderboard
// call the Game Center back-end one to one; without the platform service it
// answers with its failure results. Nothing here raises or checks arguments.
// The textures of photos and achievement images are made here too.
#include <future>

#include "Runtime/Bindings/Generated/ExportGameCenterServicesBindings.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Services/GameCenter/GameCenterServices.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

using GameCenter::GcLocalUser;

void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    GcLocalUser::GetInstance().Authenticate();
}

ScriptingBool GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    return GcLocalUser::GetInstance().GetAuthenticated() ? 1 : 0;
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserName()
{
    return scripting_string_new(GcLocalUser::GetInstance().GetUserName());
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserID()
{
    return scripting_string_new(GcLocalUser::GetInstance().GetUserID());
}

ScriptingBool GameCenterPlatform_CUSTOM_Internal_Underage()
{
    return GcLocalUser::GetInstance().GetIsUnderage() ? 1 : 0;
}

MonoObject* GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    return GcLocalUser::GetInstance().GetUserImage();
}

void GameCenterPlatform_CUSTOM_Internal_LoadFriends()
{
    GcLocalUser::GetInstance().LoadFriends();
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions()
{
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions();
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievements()
{
    GameCenter::GcAchievement::LoadAchievements();
}

void GameCenterPlatform_CUSTOM_Internal_ReportProgress(ICallString id, double progress)
{
    GameCenter::GcAchievement::ReportProgress(id.AsUTF8().c_str(), progress);
}

void GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t score, ICallString category)
{
    GameCenter::GcScore::ReportScore(score, category.AsUTF8().c_str());
}

void GameCenterPlatform_CUSTOM_Internal_LoadScores(ICallString category)
{
    GameCenter::GcScore::LoadScores(category.AsUTF8().c_str());
}

void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GameCenter::GcAchievementDescription::ShowAchievementsUI();
}

void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GameCenter::GcLeaderboard::ShowLeaderboardUI();
}

void GameCenterPlatform_CUSTOM_Internal_LoadUsers(MonoArray* userIds)
{
    GcLocalUser::GetInstance().LoadUsers(userIds);
}

void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements()
{
    GameCenter::GcAchievement::ResetAllAchievements();
}

void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(ScriptingBool value)
{
    GameCenter::GcAchievement::ShowDefaultAchievementBanner(value != 0);
}

void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ICallString leaderboardID, int timeScope)
{
    GameCenter::GcLeaderboard::ShowLeaderboardUI(leaderboardID.AsUTF8().c_str(), timeScope);
}

namespace
{
// A load replaces the leaderboard the script object held before.
GameCenter::GcLeaderboard& NewLeaderboardFor(ScriptingObjectWithIntPtrField<GameCenter::GcLeaderboard> self)
{
    delete self.GetPtr();
    GameCenter::GcLeaderboard* leaderboard = new GameCenter::GcLeaderboard();
    self.SetPtr(leaderboard);
    return *leaderboard;
}
}  // namespace

void GcLeaderboard_CUSTOM_Internal_LoadScores(ScriptingObjectWithIntPtrField<GameCenter::GcLeaderboard> self, ICallString category, int from,
                                             int count, int playerScope, int timeScope)
{
    GameCenter::GcLeaderboard& leaderboard = NewLeaderboardFor(self);
    leaderboard.Create();
    leaderboard.RegisterManagedSelf(self.GetScriptingObject());
    leaderboard.LoadScores(category.AsUTF8().c_str(), from, count, playerScope, timeScope);
}

void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(ScriptingObjectWithIntPtrField<GameCenter::GcLeaderboard> self, ICallString category,
                                                      int timeScope, MonoArray* userIds)
{
    GameCenter::GcLeaderboard& leaderboard = NewLeaderboardFor(self);
    leaderboard.Create(userIds);
    leaderboard.RegisterManagedSelf(self.GetScriptingObject());
    // Whatever range the script keeps: the first ten scores of everyone asked for.
    leaderboard.LoadScores(category.AsUTF8().c_str(), 1, 10, 0, timeScope);
}

ScriptingBool GcLeaderboard_CUSTOM_Loading(ScriptingObjectWithIntPtrField<GameCenter::GcLeaderboard> self)
{
    GameCenter::GcLeaderboard* leaderboard = self.GetPtr();
    return leaderboard != nullptr && leaderboard->Loading() ? 1 : 0;
}

void GcLeaderboard_CUSTOM_Dispose(ScriptingObjectWithIntPtrField<GameCenter::GcLeaderboard> self)
{
    delete self.GetPtr();
    self.SetPtr(nullptr);
}

// --- The textures of photos and achievement images

namespace
{
void FinishGameCenterTexture(Texture2D* texture, bool hasPixels)
{
    if (hasPixels)
        texture->UpdateImageData();
}

struct ThreadedTexture
{
    Texture2D* texture;
    bool hasPixels;
    std::promise<void> finished;
};

// On the main thread, for a texture a service thread made: its instance ID and
// its upload belong to the main thread.
void FinishThreadedGameCenterTexture(void* userData)
{
    ThreadedTexture& made = *static_cast<ThreadedTexture*>(userData);
    Object::AllocateAndAssignInstanceID(made.texture);
    FinishGameCenterTexture(made.texture, made.hasPixels);
    made.texture->AwakeFromLoad(kDidLoadThreaded);
    made.finished.set_value();
}

// A new ARGB32 texture without mip chain, made from code; a failed
// initialisation (a size of 0) leaves it without pixels, as it is. Service
// handlers run on the game service's thread, which waits here for the main
// thread's next frame to finish the texture.
MonoObject* MakeGameCenterTexture(int width, int height, const uint8_t* png, size_t size)
{
    const bool mainThread = CurrentThread::IsMainThread();
    Texture2D* texture = nullptr;
    if (mainThread)
    {
        texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
    else
    {
        Object* object = Texture2D::PRODUCE(kMemBaseObject, kCreateObjectFromNonMainThread);
        if (object == nullptr)
            return nullptr;
        texture = static_cast<Texture2D*>(object);
        Object::CalculateCachedClassID(texture);
        texture->Reset();
    }
    bool upload = false;
    if (texture->InitTexture(width, height, kTexFormatARGB32, 0, 1, -1, 0))
        upload = png == nullptr || LoadMemoryBufferIntoTextureInternal(*texture, png, size, kLoadImageUncompressed, false);
    if (mainThread)
        FinishGameCenterTexture(texture, upload);
    else
    {
        ThreadedTexture made = {texture, upload, std::promise<void>()};
        std::future<void> finished = made.finished.get_future();
        JobFence fence;
        ScheduleJobInternal(fence, &FinishThreadedGameCenterTexture, &made, kMainThreadJobPriority);
        // Waited for through the promise, which only the job fulfils: the
        // instance ID and the upload belong to the main thread, which runs
        // main-queue jobs in its frame, and a fence wait here must not take the
        // job over. After that the fence only waits for the completion mark. A
        // runtime without a job queue has run the job here already.
        finished.wait();
        if (fence.HoldsWork())
            CompleteFenceInternal(fence);
    }
    return Scripting::ScriptingWrapperFor(texture);
}

class GameCenterTextureMaker : public GameCenter::IScriptTextureMaker
{
public:
    MonoObject* MakeScriptTexture(int width, int height, const uint8_t* png, size_t size) override
    {
        return MakeGameCenterTexture(width, height, png, size);
    }
};
GameCenterTextureMaker s_TextureMaker;

void InstallGameCenterTextureMaker(void*)
{
    GameCenter::SetIScriptTextureMaker(&s_TextureMaker);
}

void RemoveGameCenterTextureMaker(void*)
{
    if (GameCenter::GetIScriptTextureMaker() == &s_TextureMaker)
        GameCenter::SetIScriptTextureMaker(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_GameCenterTextureMaker(&InstallGameCenterTextureMaker, &RemoveGameCenterTextureMaker);
}  // namespace

/*
 * Follows an authorization request from the call to the reply through UserAuthorizationManager. A
 * request for modes already granted returns a finished operation, while one for an ungranted mode
 * stays pending, holds a reference in the manager and allows a dialog to exist. The reply grants
 * or refuses the mode, finishes the operation and ends the dialog. Most tests use a local manager,
 * so the shared one keeps its state.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Misc/UserAuthorization.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A mode beyond webcam and microphone: both of those start granted, so only such a
// request stays pending until the reply.
constexpr uint32_t kUngrantedMode = 4;

// The callback counts its runs here, and the variable's address doubles as the user data it
// expects back.
int s_CoroutineCalls = 0;
void CountCoroutine(Object*, void* userData)
{
    ++s_CoroutineCalls;
    EXPECT_EQ(userData, &s_CoroutineCalls);
}
}

TEST(UserAuthorization, WebcamAndMicrophoneStartGranted)
{
    EXPECT_EQ(&GetUserAuthorizationManager(), &GetUserAuthorizationManager());
    EXPECT_EQ(GetUserAuthorizationManager().GetGrantedModes(), 3u);

    UserAuthorizationManager manager;
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationWebCam));
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationMicrophone));
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationWebCam | kUserAuthorizationMicrophone));
    // The check needs each bit of the mask: the webcam is granted, yet the combined request fails.
    EXPECT_FALSE(manager.HasUserAuthorization(kUngrantedMode | kUserAuthorizationWebCam));

    AsyncOperation* operation = manager.RequestUserAuthorization(kUserAuthorizationWebCam);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->IsDone()) << "already granted: done at once";
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    EXPECT_EQ(manager.GetRequestedModes(), 0u);
    // The caller owns a reference even to an operation that was finished at once.
    operation->Release();
}

TEST(UserAuthorization, PendingRequestCompletesOnReply)
{
    UserAuthorizationManager manager;
    AsyncOperation* operation = manager.RequestUserAuthorization(kUngrantedMode);
    ASSERT_NE(operation, nullptr);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetRefCount(), 2) << "one for the manager, one for the caller";
    EXPECT_EQ(manager.GetRequestedModes(), kUngrantedMode);
    s_CoroutineCalls = 0;
    operation->SetCoroutineCallback(CountCoroutine, 0, &s_CoroutineCalls, nullptr);

    {
        LogCapture log;
        // A second request while one is pending logs a message and gets a finished operation of
        // its own. The first one stays open for the reply below.
        AsyncOperation* second = manager.RequestUserAuthorization(kUngrantedMode);
        EXPECT_TRUE(second->IsDone());
        EXPECT_TRUE(log.Contains("A RequestUserAuthorization is already pending."));
        second->Release();
    }

    // The reply grants the requested mode, runs the coroutine callback once and drops the
    // manager's reference, leaving the caller's.
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(s_CoroutineCalls, 1);
    EXPECT_EQ(operation->GetRefCount(), 1) << "the manager released its reference";
    EXPECT_TRUE(manager.HasUserAuthorization(kUngrantedMode));
    operation->Release();

    // Reset goes back to the two starting modes, so the mode granted above is lost.
    manager.Reset();
    EXPECT_EQ(manager.GetGrantedModes(), 3u);
}

TEST(UserAuthorization, RefusedReplyClearsTheRequestOnly)
{
    UserAuthorizationManager manager;
    AsyncOperation* operation = manager.RequestUserAuthorization(kUngrantedMode);
    manager.ReplyToUserAuthorizationRequest(false);
    EXPECT_EQ(manager.GetRequestedModes(), 0u);
    EXPECT_EQ(manager.GetGrantedModes(), 3u);
    // Done means answered, not granted; the result has to be read from the granted modes.
    EXPECT_TRUE(operation->IsDone());
    operation->Release();

    AsyncOperation* again = manager.RequestUserAuthorization(kUngrantedMode);
    EXPECT_FALSE(again->IsDone()) << "a new request may start once the last one was answered";
    // Reset also withdraws a request that has had no reply.
    manager.Reset();
    EXPECT_EQ(manager.GetRequestedModes(), 0u);
    again->Release();
}

namespace
{
// Stands in for the dialog host and keeps at most one live dialog. IDs start at 41, and destroyed
// counts each call, so a repeated destruction would show.
struct FakeDialogs : IUserAuthorizationDialogHost
{
    int created = 0, destroyed = 0, live = 0;
    bool DialogExists(int id) override { return id == live; }
    int CreateDialog() override { ++created; live = 40 + created; return live; }
    void DestroyDialog(int id) override { ++destroyed; if (id == live) live = 0; }
    MonoBehaviour* GetDialogBehaviour(int id) override { return Behaviour(id); }
    // Turns an ID into a distinct pointer value, 41 into 656, that is compared but never
    // dereferenced.
    static MonoBehaviour* Behaviour(int id) { return reinterpret_cast<MonoBehaviour*>((uintptr_t)id * 16); }
};
}

TEST(UserAuthorization, DialogLivesWhileARequestIsPending)
{
    FakeDialogs dialogs;
    UserAuthorizationManager manager;
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr) << "no host, no dialog";
    SetUserAuthorizationDialogHost(&dialogs);
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr) << "nothing pending";
    EXPECT_EQ(dialogs.created, 0);

    AsyncOperation* operation = manager.RequestUserAuthorization(kUngrantedMode);
    // Asking for the dialog is what creates it, and further calls return the same one while the
    // request is pending.
    MonoBehaviour* dialog = manager.GetAuthorizationDialog();
    EXPECT_EQ(dialog, FakeDialogs::Behaviour(41));
    EXPECT_EQ(manager.GetAuthorizationDialog(), dialog) << "made once";
    EXPECT_EQ(dialogs.created, 1);

    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    EXPECT_EQ(dialogs.destroyed, 1);
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    EXPECT_EQ(dialogs.destroyed, 1) << "destroyed once";
    operation->Release();
    // The host is registered globally and lives on this stack frame, so it must be unregistered
    // before the test returns.
    SetUserAuthorizationDialogHost(nullptr);
}

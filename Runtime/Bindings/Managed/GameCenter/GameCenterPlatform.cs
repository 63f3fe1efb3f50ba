using System;

namespace VezodEngine.SocialPlatforms.GameCenter
{
    // The social platform: the local player, friends, achievements, scores and
    // leaderboards. Each request keeps its callback until the engine answers
    // through the wrappers below, at once or from the frame loop; a second
    // request of the same kind replaces the callback of the first.
    public partial class GameCenterPlatform
    {
        static Action<bool> s_AuthenticateCallback;
        static Action<bool> s_FriendsCallback;
        static Action<GcUserProfileData[]> s_UsersCallback;
        static Action<GcAchievementDescriptionData[]> s_AchievementDescriptionLoaderCallback;
        static Action<GcAchievementData[]> s_AchievementLoaderCallback;
        static Action<bool> s_ProgressCallback;
        static Action<bool> s_ResetAchievementsCallback;
        static Action<bool> s_ScoreCallback;
        static Action<GcScoreData[]> s_ScoreLoaderCallback;
        internal static Action<bool> s_LeaderboardCallback;

        static GcUserProfileData[] s_Friends = new GcUserProfileData[0];
        static GcUserProfileData[] s_Users = new GcUserProfileData[0];
        static GcAchievementDescriptionData[] s_AchievementDescriptions = new GcAchievementDescriptionData[0];

        // --- Requests

        public static void Authenticate(Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }

        public static bool authenticated { get { return Internal_Authenticated(); } }
        public static bool underage { get { return Internal_Underage(); } }
        public static string userName { get { return Internal_UserName(); } }
        public static string userID { get { return Internal_UserID(); } }
        public static Texture2D userImage { get { return Internal_UserImage(); } }
        public static GcUserProfileData[] friends { get { return s_Friends; } }

        public static void LoadFriends(Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }

        public static void LoadUsers(string[] userIds, Action<GcUserProfileData[]> callback)
        {
            s_UsersCallback = callback;
            Internal_LoadUsers(userIds);
        }

        public static void LoadAchievementDescriptions(Action<GcAchievementDescriptionData[]> callback)
        {
            s_AchievementDescriptionLoaderCallback = callback;
            Internal_LoadAchievementDescriptions();
        }

        public static void LoadAchievements(Action<GcAchievementData[]> callback)
        {
            s_AchievementLoaderCallback = callback;
            Internal_LoadAchievements();
        }

        public static void ReportProgress(string id, double progress, Action<bool> callback)
        {
            s_ProgressCallback = callback;
            Internal_ReportProgress(id, progress);
        }

        public static void ResetAllAchievements(Action<bool> callback)
        {
            s_ResetAchievementsCallback = callback;
            Internal_ResetAllAchievements();
        }

        public static void ShowDefaultAchievementCompletionBanner(bool value)
        {
            Internal_ShowDefaultAchievementBanner(value);
        }

        public static void ReportScore(long score, string category, Action<bool> callback)
        {
            s_ScoreCallback = callback;
            Internal_ReportScore(score, category);
        }

        public static void LoadScores(string category, Action<GcScoreData[]> callback)
        {
            s_ScoreLoaderCallback = callback;
            Internal_LoadScores(category);
        }

        public static void ShowAchievementsUI()
        {
            Internal_ShowAchievementsUI();
        }

        public static void ShowLeaderboardUI()
        {
            Internal_ShowLeaderboardUI();
        }

        public static void ShowLeaderboardUI(string leaderboardID, int timeScope)
        {
            Internal_ShowSpecificLeaderboardUI(leaderboardID, timeScope);
        }

        // --- Answers from the engine

        static void Answer(ref Action<bool> callback, bool result)
        {
            Action<bool> pending = callback;
            callback = null;
            if (pending != null)
                pending(result);
        }

        static void Answer<T>(ref Action<T> callback, T result)
        {
            Action<T> pending = callback;
            callback = null;
            if (pending != null)
                pending(result);
        }

        static void AuthenticateCallbackWrapper(int result)
        {
            Answer(ref s_AuthenticateCallback, result == 1);
        }

        static void FriendsCallbackWrapper(int result)
        {
            Answer(ref s_FriendsCallback, result == 1);
        }

        static void ClearFriends(int size)
        {
            s_Friends = new GcUserProfileData[size];
        }

        static void SetFriends(GcUserProfileData data, int number)
        {
            s_Friends[number] = data;
        }

        static void SetFriendImage(Texture2D texture, int number)
        {
            s_Friends[number].image = texture;
        }

        static void TriggerFriendsCallbackWrapper(int result)
        {
            FriendsCallbackWrapper(result);
        }

        static void ClearUsers(int size)
        {
            s_Users = new GcUserProfileData[size];
        }

        static void SetUser(GcUserProfileData data, int number)
        {
            s_Users[number] = data;
        }

        static void SetUserImage(Texture2D texture, int number)
        {
            s_Users[number].image = texture;
        }

        // The end of a users batch: what arrived so far (nothing when the load failed).
        static void TriggerUsersCallbackWrapper()
        {
            GcUserProfileData[] users = s_Users;
            s_Users = new GcUserProfileData[0];
            Answer(ref s_UsersCallback, users);
        }

        static void ClearAchievementDescriptions(int size)
        {
            s_AchievementDescriptions = new GcAchievementDescriptionData[size];
        }

        static void SetAchievementDescription(GcAchievementDescriptionData data, int number)
        {
            s_AchievementDescriptions[number] = data;
        }

        static void SetAchievementDescriptionImage(Texture2D texture, int number)
        {
            s_AchievementDescriptions[number].m_Image = texture;
        }

        static void TriggerAchievementDescriptionCallback()
        {
            Answer(ref s_AchievementDescriptionLoaderCallback, s_AchievementDescriptions);
        }

        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            Answer(ref s_AchievementLoaderCallback, result);
        }

        static void ProgressCallbackWrapper(int success)
        {
            Answer(ref s_ProgressCallback, success == 1);
        }

        static void TriggerResetAchievementCallback(int result)
        {
            Answer(ref s_ResetAchievementsCallback, result == 1);
        }

        static void ScoreCallbackWrapper(int result)
        {
            Answer(ref s_ScoreCallback, result == 1);
        }

        static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            Answer(ref s_ScoreLoaderCallback, result);
        }

        static void LeaderboardCallbackWrapper(int result)
        {
            Answer(ref s_LeaderboardCallback, result == 1);
        }
    }
}

using System;
using System.Runtime.InteropServices;

namespace VezodEngine.SocialPlatforms.GameCenter
{
    // One leaderboard query of a script; m_Ptr is the engine's side of it, made by
    // each load and freed by Dispose. A load answers through the callback given.
    [StructLayout(LayoutKind.Sequential)]
    public partial class GcLeaderboard : IDisposable
    {
        internal IntPtr m_Ptr;

        GcScoreData[] m_Scores = new GcScoreData[0];
        GcScoreData m_LocalScore;
        bool m_HasLocalScore;
        uint m_MaxRange;
        string m_Title;

        public GcScoreData[] scores { get { return m_Scores; } }
        public bool hasLocalScore { get { return m_HasLocalScore; } }
        public GcScoreData localScore { get { return m_LocalScore; } }
        public uint maxRange { get { return m_MaxRange; } }
        public string title { get { return m_Title; } }

        public void LoadScores(string category, int from, int count, int playerScope, int timeScope, Action<bool> callback)
        {
            GameCenterPlatform.s_LeaderboardCallback = callback;
            Internal_LoadScores(category, from, count, playerScope, timeScope);
        }

        // The first ten scores of the given players.
        public void LoadScoresWithUsers(string category, int timeScope, string[] userIds, Action<bool> callback)
        {
            GameCenterPlatform.s_LeaderboardCallback = callback;
            Internal_LoadScoresWithUsers(category, timeScope, userIds);
        }

        // --- Filled by the engine when a load succeeds

        void SetScores(GcScoreData[] data)
        {
            m_Scores = data;
        }

        void SetLocalScore(GcScoreData data)
        {
            m_LocalScore = data;
            m_HasLocalScore = true;
        }

        void SetMaxRange(uint maxRange)
        {
            m_MaxRange = maxRange;
        }

        void SetTitle(string title)
        {
            m_Title = title;
        }
    }
}

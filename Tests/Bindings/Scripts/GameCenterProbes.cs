using System;
using System.Reflection;
using VezodEngine;
using VezodEngine.Advertisements;
using VezodEngine.SocialPlatforms.GameCenter;

namespace BindingProbes
{
    // Game Center requests as scripts make them, with every answer noted in the
    // order it arrives ("what:result;").
    public static partial class Calls
    {
        static string s_GameCenterLog = "";

        static void Note(string text)
        {
            s_GameCenterLog += text + ";";
        }

        // The answers so far, then a fresh log.
        public static string GameCenterTakeLog(object unused, object unused2)
        {
            string log = s_GameCenterLog;
            s_GameCenterLog = "";
            return log;
        }

        public static string GameCenterAccessors(object unused, object unused2)
        {
            return "authenticated=" + GameCenterPlatform.authenticated + " underage=" + GameCenterPlatform.underage +
                   " name=" + Quoted(GameCenterPlatform.userName) + " id=" + Quoted(GameCenterPlatform.userID);
        }

        static string FriendsText()
        {
            string text = GameCenterPlatform.friends.Length.ToString();
            foreach (GcUserProfileData friend in GameCenterPlatform.friends)
                text += " " + friend.userName + "(" + friend.userID + "," + friend.isFriend + "," + ImageText(friend.image) + ")";
            return text;
        }

        // "no image", or the size and the colour of the corner pixel as RGBA bytes.
        static string ImageText(Texture2D image)
        {
            if ((object)image == null)
                return "no image";
            string text = image.width + "x" + image.height;
            if (image.width > 0 && image.height > 0)
            {
                Color c = image.GetPixel(0, 0);
                text += " " + Byte(c.r) + "," + Byte(c.g) + "," + Byte(c.b) + "," + Byte(c.a);
            }
            return text;
        }

        static int Byte(float unit)
        {
            return (int)Math.Round(unit * 255.0f);
        }

        static string DescriptionsText(GcAchievementDescriptionData[] all)
        {
            string text = all.Length.ToString();
            foreach (GcAchievementDescriptionData description in all)
                text += " " + description.m_Identifier + "(" + ImageText(description.m_Image) + ")";
            return text;
        }

        public static string GameCenterUserImage(object unused, object unused2)
        {
            return ImageText(GameCenterPlatform.userImage);
        }

        static string Quoted(string text)
        {
            return text == null ? "null" : "'" + text + "'";
        }

        // Starts one request; returns what was answered before it returned.
        public static string GameCenterRequest(object name, object unused)
        {
            switch ((string)name)
            {
                case "authenticate": GameCenterPlatform.Authenticate(ok => Note("auth:" + ok)); break;
                case "friends": GameCenterPlatform.LoadFriends(ok => Note("friends:" + ok + "/" + FriendsText())); break;
                case "achievements": GameCenterPlatform.LoadAchievements(all => Note("achievements:" + all.Length)); break;
                case "scores": GameCenterPlatform.LoadScores("board", all => Note("scores:" + all.Length)); break;
                case "users": GameCenterPlatform.LoadUsers(new string[] { "p1", "p2" }, all => Note("users:" + all.Length)); break;
                case "no users": GameCenterPlatform.LoadUsers(new string[0], all => Note("users:" + all.Length)); break;
                case "null users": GameCenterPlatform.LoadUsers(null, all => Note("users:" + all.Length)); break;
                case "descriptions": GameCenterPlatform.LoadAchievementDescriptions(all => Note("descriptions:" + DescriptionsText(all))); break;
                case "progress": GameCenterPlatform.ReportProgress("first", 50.0, ok => Note("progress:" + ok)); break;
                case "progress 40": GameCenterPlatform.ReportProgress("first", 40.0, ok => Note("progress:" + ok)); break;
                case "reset": GameCenterPlatform.ResetAllAchievements(ok => Note("reset:" + ok)); break;
                case "report score": GameCenterPlatform.ReportScore(1L << 40, "board", ok => Note("score:" + ok)); break;
                case "windows":
                    GameCenterPlatform.ShowDefaultAchievementCompletionBanner(true);
                    GameCenterPlatform.ShowAchievementsUI();
                    GameCenterPlatform.ShowLeaderboardUI();
                    GameCenterPlatform.ShowLeaderboardUI("board", 1);
                    break;
                case "show achievements": GameCenterPlatform.ShowAchievementsUI(); break;
                case "show leaderboard": GameCenterPlatform.ShowLeaderboardUI(); break;
                case "show board": GameCenterPlatform.ShowLeaderboardUI("board", 1); break;
                // An answer that makes the next request from inside the frame loop.
                case "chained":
                    GameCenterPlatform.ReportScore(1, "board", ok =>
                    {
                        Note("score:" + ok);
                        GameCenterPlatform.ReportScore(2, "board", again => Note("again:" + again));
                    });
                    break;
                default: return "unknown request";
            }
            return s_GameCenterLog;
        }

        // Waits for answers the way a script would, without asking first: the
        // engine may answer these from any thread or from the queue.
        public static string GameCenterArm(object unused, object unused2)
        {
            Arm("s_ScoreCallback", ok => Note("score:" + ok));
            Arm("s_ProgressCallback", ok => Note("progress:" + ok));
            Arm("s_ResetAchievementsCallback", ok => Note("reset:" + ok));
            Arm("s_AuthenticateCallback", ok => Note("auth:" + ok));
            Arm("s_FriendsCallback", ok => Note("friends:" + ok + "/" + FriendsText()));
            return "armed";
        }

        static void Arm(string field, Action<bool> callback)
        {
            typeof(GameCenterPlatform).GetField(field, BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, callback);
        }

        // A leaderboard the test made, driven through a few steps; its native
        // query is read by the test afterwards.
        public static string GameCenterLeaderboard(object leaderboard, object steps)
        {
            GcLeaderboard board = (GcLeaderboard)leaderboard;
            foreach (string step in ((string)steps).Split(' '))
            {
                switch (step)
                {
                    case "load": board.LoadScores("board", 5, 3, 1, 0, ok => Note("leaderboard:" + ok)); break;
                    case "users": board.LoadScoresWithUsers("friends", 1, new string[] { "p1", "p2" }, ok => Note("leaderboard:" + ok)); break;
                    case "dispose": board.Dispose(); break;
                    case "top": board.LoadScores("board", 1, 10, 0, 2, ok => Note("leaderboard:" + ok + "/" + BoardText(board))); break;
                    default: return "unknown step " + step;
                }
            }
            return "loading=" + board.Loading() + " scores=" + board.scores.Length;
        }

        static string BoardText(GcLeaderboard board)
        {
            string text = board.title + " range " + board.maxRange;
            foreach (GcScoreData score in board.scores)
                text += " " + score.m_PlayerID + "=" + (((long)score.m_ValueHigh << 32) | (uint)score.m_ValueLow) + "#" + score.m_Rank;
            if (board.hasLocalScore)
                text += " local " + board.localScore.m_FormattedValue + "#" + board.localScore.m_Rank;
            return text;
        }

        public static string GameCenterUserImages(object unused, object unused2)
        {
            Texture2D first = GameCenterPlatform.userImage;
            Texture2D second = GameCenterPlatform.userImage;
            // Compared as references: the test's images have no engine object behind them.
            return ((object)first != null && (object)second != null && !ReferenceEquals(first, second)) ? "two images" : "not two images";
        }

        public static string AdsCalls(object unused, object unused2)
        {
            VezodAdsInternal.RegisterNative();
            VezodAdsInternal.Init("game", true, false, null);
            VezodAdsInternal.SetLogLevel(3);
            VezodAdsInternal.SetCampaignDataURL(null);
            return "show=" + VezodAdsInternal.Show("zone", null, "options") + " canShow=" + VezodAdsInternal.CanShowAds(null);
        }

        public static string TerrainMaterials(object unused, object unused2)
        {
            DynamicGI.UpdateMaterialsForTerrain(null, new Rect(0, 0, 1, 1));
            return "updated";
        }
    }
}

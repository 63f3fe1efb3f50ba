using System;
using System.IO;
using VezodEngine;
using VezodEngine.Cloud.Service;
using VezodEngine.SocialPlatforms.GameCenter;

namespace Demo
{
    // The online parts against the loopback services named in
    // VEZOD_DEMO_ONLINE_SERVICES (a URL of 127.0.0.1; Tools/run-player.sh starts
    // Tools/LoopbackServices/loopback-services.py and names it here and, for the
    // player's game service, in VEZOD_GAME_SERVICE_URL).
    //
    // A cloud service queues three session events; its dispatcher posts them
    // to the collector as two blocks (two events, then the high-priority
    // third). The collector records each block with the status it answered and
    // whether the block's id is the hash of its body; once it holds both and
    // the service's archive folders are gone (removed after a 200) it logs so.
    //
    // Game Center signs in, loads the friends and reports an achievement at
    // 50%; then three requests at once (the achievement at 40%, which the cache
    // refuses, a score, and a leaderboard the service does not know) answer
    // one a frame, in order. Each answer logs its frame. Then it loads the
    // high-score board and shows the player's leaderboard window over the
    // screen with the board's rows: at once, or, when the demo takes its
    // pictures, in its last picture. Nothing in a game closes that window but
    // the player's click on its close button, so until then it stays up,
    // taking all input.
    //
    // Without a service named it logs one line and does nothing. Done tells the
    // checks that it has finished.
    public class OnlineServices : MonoBehaviour
    {
        // Frames the online parts may take before the demo gives up on them
        // (the transfers have their own time-outs; this bounds the wait on a
        // service that accepts and never answers).
        const int kPatienceFrames = 6000;
        const int kFramesBetweenPolls = 10;
        public static bool Done;
        string m_Root;
        CloudService m_Cloud;
        WWW m_Poll;
        int m_Frames;
        bool m_CloudDone;
        bool m_GameCenterDone;
        int m_Answers;
        GcLeaderboard m_Board;
        GcLeaderboard m_HighScores;
        bool m_HighScoresLoaded;

        static void Log(string text)
        {
            Console.WriteLine("Demo: online: " + text);
        }

        static int Count(string text, string what)
        {
            int count = 0;
            for (int at = text.IndexOf(what); at >= 0; at = text.IndexOf(what, at + what.Length))
                ++count;
            return count;
        }

        void Start()
        {
            string root = Environment.GetEnvironmentVariable("VEZOD_DEMO_ONLINE_SERVICES");
            if (string.IsNullOrEmpty(root))
            {
                Console.WriteLine("Demo: no loopback services are named (VEZOD_DEMO_ONLINE_SERVICES), so the online parts are skipped");
                Done = true;
                return;
            }
            m_Root = root.TrimEnd('/');
            AddLeaderboardPicture();
            StartCloudService();
            GameCenterPlatform.Authenticate(ok =>
            {
                Log("Game Center signed in " + ok + " as " + GameCenterPlatform.userName + " (" + GameCenterPlatform.userID + "), frame " + Time.frameCount);
                if (!ok)
                {
                    m_GameCenterDone = true;
                    return;
                }
                GameCenterPlatform.LoadFriends(LoadedFriends);
            });
        }

        void StartCloudService()
        {
            m_Cloud = new CloudService(CloudServiceType.Analytics);
            if (!m_Cloud.Initialize("vezod-demo") || !m_Cloud.StartEventHandler("{\"demo\":\"vezod\"}", 2, 100))
            {
                Log("the cloud service did not start");
                m_CloudDone = true;
                return;
            }
            CloudServiceConfig config = new CloudServiceConfig();
            config.maxNumberOfEventInGroup = 2;
            config.eventsEndPoint = m_Root + "/collect";
            config.networkFailureRetryTimeoutInSec = new int[] { 1, 2 };
            bool started = m_Cloud.StartEventDispatcher(config, null);
            bool queued = started && m_Cloud.QueueEvent("{\"step\":1}", CloudEventFlags.None) && m_Cloud.QueueEvent("{\"step\":2}", CloudEventFlags.None)
                          && m_Cloud.QueueEvent("{\"step\":3}", CloudEventFlags.HighPriority);
            Log("queued 3 session events for " + config.eventsEndPoint + ": " + queued);
            if (!queued)
                m_CloudDone = true;
        }

        void LoadedFriends(bool ok)
        {
            string names = "";
            foreach (GcUserProfileData friend in GameCenterPlatform.friends)
                names += (names.Length > 0 ? ", " : "") + friend.userName;
            Log("Game Center friends " + ok + ": " + names + ", frame " + Time.frameCount);
            // The photos came with the sign-in and the friends, decoded from the
            // service's PNG files (a friend without a usable one has the 76 x 76 empty image).
            string photos = GameCenterPlatform.userName + " " + SizeOf(GameCenterPlatform.userImage);
            foreach (GcUserProfileData friend in GameCenterPlatform.friends)
                photos += ", " + friend.userName + " " + SizeOf(friend.image);
            Log("Game Center photos: " + photos);
            GameCenterPlatform.ReportProgress("first_steps", 50.0, progress =>
            {
                Log("Game Center achievement first_steps at 50%: " + progress + ", frame " + Time.frameCount);
                AskThreeAtOnce();
            });
        }

        static string SizeOf(Texture2D image)
        {
            return (object)image == null ? "none" : image.width + " x " + image.height;
        }

        void AskThreeAtOnce()
        {
            // Below the progress reported already: refused without a word to
            // the service, which the line says is expected.
            GameCenterPlatform.ReportProgress("first_steps", 40.0, ok => Answer("achievement first_steps at 40%: " + ok + ", as expected below the 50% reported"));
            GameCenterPlatform.ReportScore(1200, "high_scores", ok => Answer("score 1200 on high_scores: " + ok));
            // A board the service has (one it lacks would make the engine log a
            // failure that a person reading the run takes for a fault; the
            // service tests ask for one).
            m_Board = new GcLeaderboard();
            m_Board.LoadScores("high_scores", 1, 3, 0, 0, ok => Answer("today's top three on high_scores: " + ok));
        }

        void Answer(string what)
        {
            Log("Game Center " + what + ", frame " + Time.frameCount);
            if (++m_Answers < 3)
                return;
            m_Board.Dispose();
            LoadHighScores();
        }

        // The board the leaderboard window shows: the top ten of all time.
        void LoadHighScores()
        {
            m_HighScores = new GcLeaderboard();
            m_HighScores.LoadScores("high_scores", 1, 10, 0, 2, ok =>
            {
                string rows = "";
                if (m_HighScores.scores != null)
                    foreach (GcScoreData score in m_HighScores.scores)
                        rows += (rows.Length > 0 ? ", " : "") + score.m_Rank + " " + score.m_PlayerID + " " + score.m_FormattedValue;
                Log("Game Center leaderboard high_scores: " + ok + " (" + rows + "), frame " + Time.frameCount);
                m_HighScoresLoaded = ok;
                m_HighScores.Dispose();
                m_GameCenterDone = true;
                if (ok && string.IsNullOrEmpty(Environment.GetEnvironmentVariable("VEZOD_DEMO_SCREENSHOT")))
                {
                    GameCenterPlatform.ShowLeaderboardUI("high_scores", 2);
                    Log("the high_scores leaderboard window shows over the screen until its close button is clicked, frame " + Time.frameCount);
                }
            });
        }

        // Ready once the board is loaded (or Game Center gave up: then the
        // picture shows no window).
        void AddLeaderboardPicture()
        {
            Snapshot.AddPicture(new Snapshot.Picture
            {
                Suffix = "-leaderboard",
                Ready = () => m_GameCenterDone,
                Show = () =>
                {
                    if (m_HighScoresLoaded)
                        GameCenterPlatform.ShowLeaderboardUI("high_scores", 2);
                },
                Hide = () => { },
                Line = (frame, file) => "Demo: online: the high_scores leaderboard window over the screen: " + m_HighScoresLoaded + ", frame " + frame
                                        + ", into " + file,
                Last = true
            });
        }

        void Update()
        {
            if (Done)
                return;
            if (++m_Frames > kPatienceFrames)
            {
                Log("the online parts did not end within " + kPatienceFrames + " frames");
                Finish();
                return;
            }
            if (!m_CloudDone)
                PollCollector();
            if (m_CloudDone && m_GameCenterDone)
                Finish();
        }

        // Asks the collector what it holds, every few frames, until both blocks
        // are there and the service removed its archive folders.
        void PollCollector()
        {
            if (m_Poll == null)
            {
                if (m_Frames % kFramesBetweenPolls == 0)
                    m_Poll = new WWW(m_Root + "/received");
                return;
            }
            if (!m_Poll.isDone)
                return;
            string received = string.IsNullOrEmpty(m_Poll.error) ? m_Poll.text : "";
            m_Poll.Dispose();
            m_Poll = null;
            int posts = Count(received, "\"data_block_id\"");
            string archive = Path.Combine(m_Cloud.serviceFolderName, "ArchivedEvents");
            int archived = Directory.Exists(archive) ? Directory.GetDirectories(archive).Length : -1;
            if (posts < 2 || archived != 0)
                return;
            Log("the collector answered " + posts + " posts with status 200: " + (Count(received, "\"status\": 200") == posts) + ", "
                + Count(received, "{\\\"step\\\":") + " events, every block id the hash of its body: " + (Count(received, "\"id_ok\": true") == posts)
                + "; the archive folders are removed");
            m_CloudDone = true;
        }

        void Finish()
        {
            Done = true;
            if (m_Cloud != null)
            {
                m_Cloud.StopEventDispatcher();
                m_Cloud.StopEventHandler();
            }
        }
    }
}

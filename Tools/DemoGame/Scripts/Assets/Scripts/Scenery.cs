using System;
using VezodEngine;

namespace Demo
{
    // On the sun: changes what the scene shows by frame count (Time.frameCount,
    // never the clock), so that the picture of a given frame is the same
    // whatever the machine's pace. The camera "Eye" swings on a slow arc about
    // the stage's vertical axis (keeping the stage and the cubes in view), the
    // sun's colour warms from its morning colour over the first frames (and,
    // in a window once the checks are done, cycles back and forth), a
    // property block repaints the painted cube, and a quality change
    // turns shadows off and, a few frames later, on again. Each step logs one
    // line with its frame; Done tells the camera's screenshot that all of them
    // have happened.
    public class Scenery : MonoBehaviour
    {
        // The arc: the eye's yaw is kArcDegrees × sin(2π frame / kArcFrames),
        // at kArcRadius from the axis x = z = 0, kEyeHeight high, pitched
        // kEyePitch degrees down.
        public const double kArcDegrees = 10.0;
        public const double kArcFrames = 600.0;
        public const double kArcRadius = 14.0;
        public const float kEyeHeight = 4.0f;
        public const float kEyePitch = 20.0f;
        // The sun's colour warms over its first kSunFrames frames, then stays:
        // morning + (warm - morning) × (1 - cos(π min(frame, kSunFrames) / kSunFrames)) / 2.
        public const int kSunFrames = 30;
        static readonly Color s_Morning = new Color(1.0f, 0.95f, 0.85f, 1.0f);
        static readonly Color s_Warm = new Color(1.0f, 0.8f, 0.6f, 1.0f);
        // The property block's colour for the painted cube.
        static readonly Color s_Paint = new Color(1.0f, 0.55f, 0.35f, 1.0f);
        public const int kPaintFrame = 4;
        public const int kShadowsOffFrame = 8;
        public const int kShadowsOnFrame = 11;
        // A built-in level without shadows (its other settings differ too, for
        // those three frames).
        const int kShadowlessLevel = 1;
        // Where a level change is stored as the player's choice.
        const string kQualityPreference = "VezodGraphicsQuality";

        public static bool Done;
        Transform m_Eye;
        Light m_Sun;
        Renderer m_Painted;
        int m_LevelBefore = -1;
        int m_PlayingOnFrom = -1;
        bool m_HadPreference;
        bool m_Started, m_Repainted, m_ShadowsWentOff;

        static void Log(string text)
        {
            Console.WriteLine("Scene: " + text);
        }

        void Start()
        {
            GameObject eye = GameObject.Find("Eye");
            GameObject painted = GameObject.Find("PaintedCube");
            m_Eye = eye != null ? eye.transform : null;
            m_Sun = GetComponent<Light>();
            m_Painted = painted != null ? painted.GetComponent<Renderer>() : null;
            if (m_Eye == null || m_Sun == null || m_Painted == null)
            {
                Console.WriteLine("Demo: the scene lacks its eye, its sun or its painted cube");
                Done = true;
            }
        }

        void Update()
        {
            if (m_Eye == null || m_Sun == null || m_Painted == null)
                return;
            int frame = Time.frameCount;
            if (!m_Started)
            {
                m_Started = true;
                Camera camera = m_Eye.GetComponent<Camera>();
                Log("the eye (rendering " + (camera != null ? camera.actualRenderingPath.ToString() : "nothing") +
                    ") swings on its arc and the sun's colour warms by frame count, from frame " + frame);
            }
            double yaw = kArcDegrees * Math.Sin(2.0 * Math.PI * frame / kArcFrames);
            double radians = yaw * Math.PI / 180.0;
            m_Eye.position = new Vector3((float)(-kArcRadius * Math.Sin(radians)), kEyeHeight, (float)(-kArcRadius * Math.Cos(radians)));
            m_Eye.rotation = Quaternion.Euler(kEyePitch, (float)yaw, 0.0f);
            float warmth = (float)(0.5 - 0.5 * Math.Cos(Math.PI * Math.Min(frame, kSunFrames) / kSunFrames));
            // In a window, once the checks are done, the sun goes on changing:
            // back to its morning colour and warm again over each arc.
            if (Lifecycle.PlayingOn)
            {
                if (m_PlayingOnFrom < 0)
                    m_PlayingOnFrom = frame;
                warmth = (float)(0.5 + 0.5 * Math.Cos(2.0 * Math.PI * (frame - m_PlayingOnFrom) / kArcFrames));
            }
            m_Sun.color = new Color(s_Morning.r + (s_Warm.r - s_Morning.r) * warmth, s_Morning.g + (s_Warm.g - s_Morning.g) * warmth,
                                    s_Morning.b + (s_Warm.b - s_Morning.b) * warmth, 1.0f);

            if (!m_Repainted && frame >= kPaintFrame)
            {
                m_Repainted = true;
                MaterialPropertyBlock block = new MaterialPropertyBlock();
                block.SetColor("_Color", s_Paint);
                m_Painted.SetPropertyBlock(block);
                Log("the painted cube recoloured by a property block at frame " + frame);
            }
            if (!m_ShadowsWentOff && frame >= kShadowsOffFrame)
            {
                m_ShadowsWentOff = true;
                m_LevelBefore = QualitySettings.GetQualityLevel();
                m_HadPreference = PlayerPrefs.HasKey(kQualityPreference);
                QualitySettings.SetQualityLevel(kShadowlessLevel, false);
                Log("shadows off at frame " + frame + " (quality level " + QualitySettings.names[kShadowlessLevel] + ")");
            }
            if (m_LevelBefore >= 0 && frame >= kShadowsOnFrame)
            {
                RestoreLevel();
                Log("shadows on at frame " + frame + " (quality level " + QualitySettings.names[QualitySettings.GetQualityLevel()] + ")");
                Done = true;
            }
        }

        // A level change is stored in the player's preferences as the player's
        // own choice, and the preferences outlive the game: the demo's brief
        // change must leave them as they were, also when the game ends (or
        // this script goes away) while shadows are off. Quitting writes the
        // preferences out after OnApplicationQuit and before OnDisable.
        void RestoreLevel()
        {
            if (m_LevelBefore < 0)
                return;
            QualitySettings.SetQualityLevel(m_LevelBefore, false);
            m_LevelBefore = -1;
            if (!m_HadPreference)
                PlayerPrefs.DeleteKey(kQualityPreference);
        }

        void OnApplicationQuit() { RestoreLevel(); }
        void OnDisable() { RestoreLevel(); }
    }
}

using System;
using VezodEngine;

namespace Demo
{
    // On the GI room's camera, stored off, which stays off but for the room's two
    // pictures after the scene's screenshot (see Snapshot): the room alone
    // ("-gi") once its lighting has settled, then the room under the GI debug
    // overlay showing its system's albedo ("-gi-albedo": the panel at the
    // bottom left, the floor's UV layout over it). Each frame it reads two texels of the room's
    // realtime lightmap (the atlas texture the runtime fills, 32 x 32): the
    // floor's cluster beside the red wall and the one at the far side, both
    // half way along the wall (the floor is the system's first rectangle:
    // columns 0 to 5 run from the red wall, rows 0 to 5 from the back wall).
    // The solver normally runs beside the frames, and a frame shows the last
    // update that finished, so how many frames the lighting takes to settle
    // depends on how fast the machine solves: until it has settled the room
    // asks for the synchronous mode, in which each frame's update runs the
    // solver until nothing is pending, so that what it logs is the same on
    // every machine; then it gives the solver back to the frames. It counts
    // the updates it sees change either texel, from the first lit one; once
    // neither has changed for 60 frames the lighting has settled, and the
    // count and both texels' irradiance (RGBM of range 5, decoded) are logged
    // with the demo's closing report (Report).
    public class GIRoom : MonoBehaviour
    {
        const int kAtlasSize = 32;
        const int kRedWallX = 0, kFarX = 5, kRow = 3;
        const int kQuietFrames = 60;
        public static bool Settled;
        static string s_Report;

        public static void Report()
        {
            if (s_Report != null)
                Console.WriteLine(s_Report);
        }

        Texture2D m_Atlas;
        Color32 m_Near, m_Far;
        int m_LastChange = -1, m_Updates = 0;

        void Start()
        {
            DynamicGI.synchronousMode = true;
            Camera eye = GetComponent<Camera>();
            Snapshot.Picture room = new Snapshot.Picture();
            room.Suffix = "-gi";
            room.Ready = () => Settled;
            room.Show = () => eye.enabled = true;
            room.Hide = () => eye.enabled = false;
            room.Line = (frame, file) => "GI camera: the GI room alone, frame " + frame + ", into " + file;
            Snapshot.AddPicture(room);
            Snapshot.Picture albedo = new Snapshot.Picture();
            albedo.Suffix = "-gi-albedo";
            albedo.Show = () =>
            {
                eye.enabled = true;
                VezodEngineInternal.GIDebugVisualisation.texType = VezodEngineInternal.GITextureType.Albedo;
                VezodEngineInternal.GIDebugVisualisation.PlayCycleMode();
                VezodEngineInternal.GIDebugVisualisation.PauseCycleMode();
            };
            albedo.Hide = () =>
            {
                VezodEngineInternal.GIDebugVisualisation.StopCycleMode();
                eye.enabled = false;
            };
            albedo.Line = (frame, file) => "GI camera: the GI room with its system's albedo, frame " + frame + ", into " + file;
            Snapshot.AddPicture(albedo);
        }

        static string Irradiance(Color32 t)
        {
            float m = t.a / 255.0f * 5.0f;
            return "(" + (t.r / 255.0f * m).ToString("F3") + ", " + (t.g / 255.0f * m).ToString("F3") + ", " + (t.b / 255.0f * m).ToString("F3") + ")";
        }

        static bool Same(Color32 a, Color32 b)
        {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        }

        void Update()
        {
            if (Settled)
                return;
            if (m_Atlas == null)
            {
                // The runtime's atlas texture, found by the name it gives it.
                foreach (VezodEngine.Object candidate in Resources.FindObjectsOfTypeAll(typeof(Texture2D)))
                    if (candidate != null && candidate.name == "Vezod GI SystemTex RGBM")
                        m_Atlas = candidate as Texture2D;
                if (m_Atlas == null)
                    return;
            }
            Color32[] texels = m_Atlas.GetPixels32(0);
            Color32 near = texels[kRow * kAtlasSize + kRedWallX], far = texels[kRow * kAtlasSize + kFarX];
            int frame = Time.frameCount;
            if (m_LastChange < 0 && near.a == 0)
                return;
            if (m_LastChange < 0 || !Same(near, m_Near) || !Same(far, m_Far))
            {
                m_Near = near;
                m_Far = far;
                m_LastChange = frame;
                ++m_Updates;
                return;
            }
            if (frame - m_LastChange < kQuietFrames)
                return;
            Settled = true;
            DynamicGI.synchronousMode = false;
            bool redder = near.r * (int)far.g > far.r * (int)near.g;
            s_Report = "Demo: realtime GI settled after " + m_Updates + " updates: the floor beside the red wall gets " + Irradiance(near) +
                       ", the far floor " + Irradiance(far) + "; the near one is redder: " + redder;
        }
    }
}

using System;
using System.Globalization;
using System.Text;
using VezodEngine;

namespace Demo
{
    // The 2D effectors' corner in a picture of its own ("-2d", taken after the
    // scene's screenshot, see Snapshot): once the corner has run its first
    // 150 fixed steps (the coin has come up through the platform into the
    // magnet's pull, the parcel still rides the conveyor, the ballast hangs in
    // the fan), its own orthographic camera, a child kept inactive until then,
    // shows the flat square drawn on each body (children on layer 11, also
    // inactive until then). The picture's line names the fixed steps run by
    // the frame it shows and each body's pose.
    public class Corner2DPicture : MonoBehaviour
    {
        const int kPictureStep = 150;
        static readonly string[] s_Bodies = { "Coin", "Parcel", "Ballast" };
        int m_FixedSteps;
        GameObject m_Eye;
        GameObject[] m_Quads;
        Transform[] m_Bodies;

        // A fixed step's scripts run before its physics, so by a frame's
        // Update this count is the number of 2D steps the bodies have taken.
        void FixedUpdate()
        {
            ++m_FixedSteps;
        }

        void Start()
        {
            if (transform.childCount == 0)
                return;
            m_Eye = transform.GetChild(0).gameObject;
            m_Quads = new GameObject[s_Bodies.Length];
            m_Bodies = new Transform[s_Bodies.Length];
            for (int i = 0; i < s_Bodies.Length; ++i)
            {
                GameObject body = GameObject.Find(s_Bodies[i]);
                if (body == null || body.transform.childCount == 0)
                {
                    Console.WriteLine("Demo: the 2D corner lacks the body " + s_Bodies[i] + " or its square");
                    return;
                }
                m_Bodies[i] = body.transform;
                m_Quads[i] = body.transform.GetChild(0).gameObject;
            }
            Snapshot.Picture picture = new Snapshot.Picture();
            picture.Suffix = "-2d";
            picture.Ready = () => m_FixedSteps >= kPictureStep;
            picture.Show = () => Show(true);
            picture.Hide = () => Show(false);
            picture.Line = (frame, file) => "Physics2D: the effectors' corner through its own camera after " + m_FixedSteps + " fixed steps, frame " + frame
                + ", into " + file + ":" + Poses();
            Snapshot.AddPicture(picture);
        }

        void Show(bool shown)
        {
            m_Eye.SetActive(shown);
            foreach (GameObject quad in m_Quads)
                quad.SetActive(shown);
        }

        string Poses()
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < m_Bodies.Length; ++i)
            {
                Vector3 position = m_Bodies[i].position;
                // The turn about z, in degrees counter-clockwise.
                Quaternion rotation = m_Bodies[i].rotation;
                double angle = 2.0 * Math.Atan2(rotation.z, rotation.w) * 180.0 / Math.PI;
                text.Append(String.Format(CultureInfo.InvariantCulture, " {0} at ({1:F4}, {2:F4}) turned {3:F2}", s_Bodies[i], position.x, position.y, angle));
            }
            return text.ToString();
        }
    }
}

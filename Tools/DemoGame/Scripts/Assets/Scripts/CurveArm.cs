using System;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // The arm a script's curve poses: on the arm's root, whose children are
    // the bar and the eye (inactive). The script gives the bar an Animation
    // and a legacy clip of its own whose height curve it edits (a key added,
    // one value changed through the key array), samples the clip at the
    // added key's time and holds the pose there (speed 0), logs the bar's
    // scale, and shows the bar in a picture of its own (after the scene's,
    // see Snapshot) through the eye: orthographic, 2 units half
    // high, so 60 pixels a unit on the 240-pixel screen.
    public class CurveArm : MonoBehaviour
    {
        GameObject m_Eye;
        Transform m_Bar;

        static string F(float value)
        {
            return value.ToString("F2", CultureInfo.InvariantCulture);
        }

        static AnimationCurve Constant(float value)
        {
            return new AnimationCurve(new Keyframe(0, value), new Keyframe(1, value));
        }

        void Start()
        {
            m_Bar = transform.Find("CurveArmBar");
            Transform eye = transform.Find("CurveArmEye");
            if (m_Bar == null || eye == null)
            {
                Console.WriteLine("Demo: the curve arm lacks its bar or its eye");
                return;
            }
            m_Eye = eye.gameObject;
            Animation animation = m_Bar.gameObject.AddComponent<Animation>();
            AnimationCurve height = new AnimationCurve(new Keyframe(1, 1), new Keyframe(0, 0.5f));
            int added = height.AddKey(0.5f, 2.0f);
            Keyframe[] keys = height.keys;
            keys[added].value = 3.0f;
            height.keys = keys;

            AnimationClip clip = new AnimationClip();
            clip.legacy = true;
            clip.name = "Reach";
            clip.SetCurve("", typeof(Transform), "localScale.x", Constant(0.5f));
            clip.SetCurve("", typeof(Transform), "localScale.y", height);
            clip.SetCurve("", typeof(Transform), "localScale.z", Constant(0.5f));
            animation.AddClip(clip, "Reach");
            animation.Play("Reach");
            AnimationState reach = animation["Reach"];
            reach.time = height[added].time;
            reach.speed = 0.0f;
            animation.Sample();
            Vector3 scale = m_Bar.localScale;
            Console.WriteLine("Demo: the curve arm's clip Reach, sampled at " + F(reach.time) + " s where the script set its key to " +
                              F(height[added].value) + ", makes the bar " + F(scale.x) + " wide and " + F(scale.y) + " high");

            Snapshot.Picture picture = new Snapshot.Picture();
            picture.Suffix = "-arm";
            picture.Show = () => m_Eye.SetActive(true);
            picture.Hide = () => m_Eye.SetActive(false);
            picture.Line = (frame, file) => "Arm: the curve arm through its own camera, " + F(m_Bar.localScale.y) + " high, frame " + frame +
                                            ", into " + file;
            Snapshot.AddPicture(picture);
        }
    }
}

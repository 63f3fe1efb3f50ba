using System;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // On the pose arm's root, whose Animator plays the two-layer arm
    // controller: sets Bend by name (taking the arm from Rest to Reach) and
    // reads it back by its hash, logs the Elbow layer, and once both layers
    // have played Reach to its end shows the arm through its eye (orthographic,
    // 2 units half high: 60 pixels a unit) with the label over the bottom 30
    // pixels naming the state and the values read back from this Animator and
    // the scripted one.
    public class PoseArm : MonoBehaviour
    {
        Animator m_Animator;
        GameObject m_Eyes;
        TextMesh m_Label;

        static string F(float value)
        {
            return value.ToString("F2", CultureInfo.InvariantCulture);
        }

        void Start()
        {
            m_Animator = GetComponent<Animator>();
            Transform eyes = transform.Find("PoseArmEyes");
            Transform label = transform.Find("PoseArmLabel");
            if (m_Animator == null || eyes == null || label == null)
            {
                Console.WriteLine("Demo: the pose arm lacks its Animator, its eyes or its label");
                return;
            }
            m_Eyes = eyes.gameObject;
            m_Label = label.GetComponent<TextMesh>();
            m_Animator.SetFloat("Bend", 1.0f);
            int bend = Animator.StringToHash("Bend");
            Console.WriteLine("Demo: the pose arm sets Bend by name to 1.00 and reads " + F(m_Animator.GetFloat(bend)) + " by its hash; " +
                              m_Animator.layerCount + " layers, the second " + m_Animator.GetLayerName(1) + " at weight " +
                              F(m_Animator.GetLayerWeight(1)));

            Snapshot.Picture picture = new Snapshot.Picture();
            picture.Suffix = "-pose";
            picture.Ready = Reached;
            picture.Show = Show;
            picture.Hide = () => m_Eyes.SetActive(false);
            picture.Line = (frame, file) => "Arm: the pose arm in Reach, normalized time " + F(m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime) +
                                            ", label \"" + m_Label.text + "\", frame " + frame + ", into " + file;
            Snapshot.AddPicture(picture);
        }

        // Both layers in Reach, out of the transition and past the clips' end,
        // where the once clips hold their last frame.
        bool Reached()
        {
            for (int layer = 0; layer < 2; ++layer)
            {
                AnimatorStateInfo state = m_Animator.GetCurrentAnimatorStateInfo(layer);
                if (!state.IsName("Reach") || m_Animator.IsInTransition(layer) || state.normalizedTime < 1.0f)
                    return false;
            }
            return true;
        }

        void Show()
        {
            string text = "Reach, Bend " + F(m_Animator.GetFloat("Bend"));
            GameObject scripted = GameObject.Find("AnimatorScripting");
            Animator other = scripted != null ? scripted.GetComponent<Animator>() : null;
            if (other != null)
                text += ", Speed " + F(other.GetFloat("Speed"));
            m_Label.text = text;
            m_Eyes.SetActive(true);
        }
    }
}

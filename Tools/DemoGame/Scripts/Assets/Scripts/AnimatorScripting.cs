using System;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // Drives the locomotion controller of its Animator from a script: sets the
    // speed by name and reads it back by hash, lists the parameters, then
    // cross-fades into the jump and logs the layer's state as it goes.
    public class AnimatorScripting : MonoBehaviour
    {
        Animator m_Animator;
        int m_Frames;

        static string F(float value)
        {
            return value.ToString("F2", CultureInfo.InvariantCulture);
        }

        void Start()
        {
            m_Animator = GetComponent<Animator>();
            int speed = Animator.StringToHash("Speed");
            m_Animator.SetFloat("Speed", 1.5f);
            string parameters = "";
            foreach (AnimatorControllerParameter parameter in m_Animator.parameters)
                parameters += (parameters.Length == 0 ? "" : ", ") + parameter.name + " (" + parameter.type + ")";
            Console.WriteLine("Demo: the scripted Animator sets Speed by name to 1.50 and reads " + F(m_Animator.GetFloat(speed)) + " by its hash " + speed +
                              "; parameters " + parameters + "; an unknown one reads " + F(m_Animator.GetFloat("Nowhere")));
        }

        void LateUpdate()
        {
            ++m_Frames;
            if (m_Frames == 2)
            {
                AnimatorStateInfo state = m_Animator.GetCurrentAnimatorStateInfo(0);
                Console.WriteLine("Demo: the scripted Animator's first layer is in " + m_Animator.ResolveHash(state.shortNameHash) +
                                  ", cross-fading to Jump over 0.1 s");
                m_Animator.CrossFade("Jump", 0.1f, 0, 0.0f);
            }
            else if (m_Frames == 3)
            {
                AnimatorStateInfo next = m_Animator.GetNextAnimatorStateInfo(0);
                Console.WriteLine("Demo: the scripted Animator is in transition " + m_Animator.IsInTransition(0) + ", next state " +
                                  m_Animator.ResolveHash(next.shortNameHash) + (next.IsName("Jump") ? " (Jump by name)" : ""));
            }
        }
    }
}

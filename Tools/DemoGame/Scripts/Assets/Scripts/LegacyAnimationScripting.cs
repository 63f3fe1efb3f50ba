using System;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // Edits animation from a script: builds a curve from keys given out of
    // order, adds and moves keys and reads them back, makes a legacy clip of
    // it, adds the clip to its object's Animation next to the described
    // hover clip, samples it at a set time and logs where the object went,
    // then cross-fades back to the hover clip and logs both states.
    public class LegacyAnimationScripting : MonoBehaviour
    {
        static string F(float value)
        {
            return value.ToString("F2", CultureInfo.InvariantCulture);
        }

        static string Keys(AnimationCurve curve)
        {
            string text = "";
            foreach (Keyframe key in curve.keys)
                text += (text.Length == 0 ? "" : " ") + "(" + F(key.time) + ", " + F(key.value) + ")";
            return text;
        }

        void Start()
        {
            Animation animation = GetComponent<Animation>();
            AnimationState hover = animation["Hover"];
            Console.WriteLine("Demo: the scripted legacy Animation has " + animation.GetClipCount() + " clip and " + animation.GetStateCount() +
                              " state, Hover of length " + F(hover.length) + " playing " + animation.IsPlaying("Hover"));

            AnimationCurve curve = new AnimationCurve(new Keyframe(1, 3), new Keyframe(0, 1));
            int added = curve.AddKey(0.5f, 4);
            int moved = curve.MoveKey(2, new Keyframe(2, 2));
            Console.WriteLine("Demo: the script's curve keys " + Keys(curve) + " (added at " + added + ", moved to " + moved +
                              "); it reads " + F(curve.Evaluate(0.5f)) + " at 0.50 and " + F(curve.Evaluate(1.5f)) + " at 1.50");

            AnimationClip clip = new AnimationClip();
            clip.legacy = true;
            clip.name = "Rise";
            clip.SetCurve("", typeof(Transform), "localPosition.y", curve);
            animation.AddClip(clip, "Rise");
            animation.Play("Rise");
            AnimationState rise = animation["Rise"];
            rise.normalizedTime = 0.25f;
            animation.Sample();
            Console.WriteLine("Demo: the script's clip Rise lasts " + F(clip.length) + " s; sampled at " + F(rise.time) + " s (normalized " +
                              F(rise.normalizedTime) + ") it lifts the object to y " + F(transform.localPosition.y));

            animation.CrossFade("Hover", 0.5f);
            string outOfRange;
            try
            {
                animation.GetStateAtIndex(animation.GetStateCount());
                outOfRange = "none";
            }
            catch (Exception e)
            {
                outOfRange = e.Message;
            }
            Console.WriteLine("Demo: cross-fading to Hover, Hover is enabled " + hover.enabled + " and Rise " + rise.enabled + "; " +
                              animation.GetStateCount() + " states, one past them raises the expected error: " + outOfRange);
        }
    }
}

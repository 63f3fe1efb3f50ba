using System.Collections;
using System.Globalization;
using VezodEngine;

namespace BindingProbes
{
    public enum EventMood { Calm = 0, Loud = 7 }

    // Receives animation events of every signature the dispatch takes, and of
    // some it refuses, writing what arrived into one log.
    public class EventReceiver : MonoBehaviour
    {
        public static string log = "";

        public static string Drain()
        {
            string text = log;
            log = "";
            return text;
        }

        void Note(string what) { log += name + ":" + what + ";"; }

        void OnText(string text) { Note("text " + text); }
        void OnNumber(float value) { Note("float " + value.ToString(CultureInfo.InvariantCulture)); }
        void OnWhole(int value) { Note("int " + value); }
        void OnMood(EventMood mood) { Note("mood " + mood); }
        void OnNothing() { Note("nothing"); }
        void OnObject(Object target) { Note("object " + (target == null ? "null" : target.name)); }
        void OnTransform(Transform target)
        {
            // What a script may rely on: an argument of its parameter's type.
            Note("transform " + (target == null ? "null" : target.GetType().Name + " " + target.name));
        }
        void OnEvent(AnimationEvent e)
        {
            Note("event " + e.functionName + " " + e.stringParameter + " " + e.intParameter + " " +
                 e.floatParameter.ToString(CultureInfo.InvariantCulture) + " legacy " + e.isFiredByLegacy);
        }
        void OnPrecise(double value) { Note("double"); }
        void OnTwo(string text, float value) { Note("two"); }
        void OnThrow() { Note("throw"); throw new System.InvalidOperationException("from an event"); }
        IEnumerator OnWalk()
        {
            Note("walk begins");
            yield return null;
            Note("walk ends");
        }
    }

    // A second script on the same object, with one function the first refuses
    // and one both take.
    public class OtherEventReceiver : MonoBehaviour
    {
        void OnTwo(string text) { EventReceiver.log += name + ":other two " + text + ";"; }
        void OnText(string text) { EventReceiver.log += name + ":other text " + text + ";"; }
    }
}

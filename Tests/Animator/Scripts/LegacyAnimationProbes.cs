using System;
using System.Globalization;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // A script class that no script asset stands for.
    public class UnregisteredBehaviour : MonoBehaviour
    {
        public float amount;
    }

    // Receives the events of a legacy clip, noting each with the state's time
    // (so the frame that fired it shows); "pause" stops the state where it is
    // and "reverse" turns it.
    public class LegacyEventReceiver : MonoBehaviour
    {
        public static string log = "";

        void OnBeat(string what)
        {
            AnimationState state = GetComponent<Animation>()["Beat"];
            log += what + "@" + state.time.ToString("0.###", CultureInfo.InvariantCulture) + " ";
            if (what == "pause")
                state.speed = 0;
            else if (what == "reverse")
                state.speed = -state.speed;
        }
    }

    // The probes of the clip, curve and legacy animation calls: each calls the
    // engine the way a script does and returns what it read back, exceptions
    // as "Type:message".
    public static partial class Calls
    {
        static AnimationState s_KeptState;

        public static string LegacyEventLogTake(object a, object b)
        {
            string text = LegacyEventReceiver.log;
            LegacyEventReceiver.log = "";
            return text;
        }

        static string F(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static string Caught(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        static string Times(Keyframe[] keys)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < keys.Length; ++i)
                text.Append(i == 0 ? "" : ",").Append(F(keys[i].time)).Append('=').Append(F(keys[i].value));
            return text.ToString();
        }

        // Keys given out of order come back sorted; keys of equal time keep
        // the order they were given in; the calls that add, move and remove
        // keys answer their indices; wrap modes read back.
        public static string CurveKeys(object unused, object unused2)
        {
            StringBuilder text = new StringBuilder();
            AnimationCurve curve = new AnimationCurve(new Keyframe(2, 20), new Keyframe(0, 0), new Keyframe(1, 10));
            text.Append(Times(curve.keys)).Append(" | ");
            Keyframe[] many = new Keyframe[24];
            for (int i = 0; i < many.Length; ++i)
                many[i] = new Keyframe((i * 7) % 3, i);
            curve.keys = many;
            text.Append(Times(curve.keys)).Append(" | ");
            curve.SetKeys(new Keyframe[] { new Keyframe(0, 0, 0, 2), new Keyframe(1, 2, 2, 0) });
            text.Append(curve.length).Append(' ').Append(F(curve.Evaluate(0.25f))).Append(' ');
            text.Append(curve.AddKey(0.5f, 3)).Append(' ').Append(curve.AddKey(new Keyframe(0.5f, 9))).Append(' ');
            text.Append(curve.AddKey(new Keyframe(2, 1))).Append(' ');
            text.Append(curve.MoveKey(0, new Keyframe(3, 5))).Append(' ').Append(Times(curve.keys)).Append(' ');
            curve.RemoveKey(1);
            text.Append(Times(curve.keys)).Append(' ');
            curve.SmoothTangents(0, 0);
            Keyframe first = curve[0];
            text.Append(F(first.inTangent)).Append('/').Append(F(first.outTangent)).Append(' ');
            curve.preWrapMode = WrapMode.PingPong;
            curve.postWrapMode = WrapMode.Loop;
            text.Append(curve.preWrapMode).Append(' ').Append(curve.postWrapMode).Append(" | ");
            curve.keys = null;
            Keyframe[] none = curve.keys;
            text.Append(curve.length).Append(' ').Append(none == null ? "null" : none.Length.ToString());
            return text.ToString();
        }

        // The key calls judge a negative index before the curve, an index past
        // the keys after it; a curve without its native curve raises "GetRef".
        public static string CurveIndices(object emptyCurve, object unused)
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
            AnimationCurve empty = (AnimationCurve)emptyCurve;
            Keyframe key = new Keyframe(0.5f, 0);
            return Caught(() => curve.RemoveKey(-1)) + " " + Caught(() => { Keyframe k = curve[2]; }) + " " +
                   Caught(() => curve.MoveKey(2, key)) + " " + Caught(() => curve.SmoothTangents(-1, 0)) + " " + curve.length + " | " +
                   Caught(() => empty.RemoveKey(-1)) + " " + Caught(() => empty.RemoveKey(0)) + " " + Caught(() => empty.Evaluate(0)) + " " +
                   Caught(() => { int n = empty.length; }) + " " + Caught(() => { Keyframe k = empty[-1]; });
        }

        // A clip edited by a script: its settings, a curve set and removed,
        // events added, replaced and read back.
        public static string ClipEditing(object target, object unused)
        {
            AnimationClip clip = (AnimationClip)target;
            StringBuilder text = new StringBuilder();
            clip.frameRate = 30;
            clip.wrapMode = WrapMode.PingPong;
            clip.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            clip.SetCurve("", typeof(Transform), "localPosition.x", new AnimationCurve(new Keyframe(0.5f, 0), new Keyframe(2.5f, 4)));
            text.Append(F(clip.length)).Append(' ').Append(F(clip.startTime)).Append(' ').Append(F(clip.stopTime)).Append(' ');
            text.Append(F(clip.frameRate)).Append(' ').Append(clip.wrapMode).Append(' ').Append(F(clip.localBounds.extents.x)).Append(' ');
            text.Append(clip.legacy).Append(' ').Append(clip.humanMotion).Append(" | ");
            AnimationEvent late = new AnimationEvent();
            late.time = 2.0f;
            late.functionName = "OnLate";
            late.intParameter = 7;
            AnimationEvent early = new AnimationEvent();
            early.time = 1.0f;
            early.functionName = "OnEarly";
            early.stringParameter = "hello";
            clip.AddEvent(late);
            clip.AddEvent(early);
            AnimationEvent[] events = clip.events;
            text.Append(events.Length).Append(' ').Append(events[0].functionName).Append(':').Append(events[0].stringParameter).Append(' ');
            text.Append(events[1].functionName).Append(':').Append(events[1].intParameter).Append(' ');
            text.Append(Caught(() => clip.AddEvent(null))).Append(' ');
            text.Append(Caught(() => clip.events = new AnimationEvent[] { early, late, null, early })).Append(' ').Append(clip.events.Length).Append(' ');
            text.Append(Caught(() => clip.SetCurve("", null, "localPosition.x", null))).Append(" | ");
            return text.ToString();
        }

        // A clip made by a script's constructor is an engine clip of its own.
        public static string NewClip(object unused, object unused2)
        {
            AnimationClip clip = new AnimationClip();
            clip.legacy = true;
            clip.name = "Scripted";
            clip.events = new AnimationEvent[0];
            return clip.GetInstanceID() + " " + clip.legacy + " " + clip.events.Length + " " + F(clip.length);
        }

        // Removes the curve, clears the rest; a script class without a script
        // asset is reported before the clip is looked at.
        public static string ClipClearing(object target, object unused)
        {
            AnimationClip clip = (AnimationClip)target;
            clip.SetCurve("", typeof(Transform), "localPosition.x", null);
            clip.EnsureQuaternionContinuity();
            clip.ClearCurves();
            clip.events = new AnimationEvent[0];
            return clip.events.Length + " " + Caught(() => clip.SetCurve("", typeof(UnregisteredBehaviour), "amount", new AnimationCurve()));
        }

        public static string DestroyedClip(object target, object unused)
        {
            AnimationClip clip = (AnimationClip)target;
            return Caught(() => { float l = clip.length; }) + " " + Caught(() => clip.SetCurve("", typeof(UnregisteredBehaviour), "amount", null)) + " " +
                   Caught(() => clip.SetCurve("", typeof(Transform), "localPosition.x", null));
        }

        // The legacy component's states by name and by index, play,
        // cross-fade and queue, its settings.
        public static string LegacyPlayback(object target, object unused)
        {
            Animation animation = (Animation)target;
            StringBuilder text = new StringBuilder();
            text.Append(animation.GetClipCount()).Append(' ').Append(animation.GetStateCount()).Append(' ');
            text.Append(animation.clip.name).Append(' ').Append(animation.GetStateAtIndex(0).name).Append(' ');
            text.Append(Caught(() => animation.GetStateAtIndex(-1))).Append(' ');
            text.Append(Caught(() => animation.GetStateAtIndex(animation.GetStateCount()))).Append(' ');
            int enumerated = 0;
            foreach (AnimationState state in animation)
                enumerated += state != null ? 1 : 0;
            text.Append(enumerated).Append(" | ");
            text.Append(animation.Play("Walk")).Append(' ').Append(animation.isPlaying).Append(' ').Append(animation.IsPlaying("Walk")).Append(' ');
            text.Append(animation.IsPlaying("Run")).Append(' ').Append(animation.Play("Missing")).Append(' ');
            animation.CrossFade("Run", 0.25f);
            AnimationState run = animation["Run"];
            text.Append(run.enabled).Append(' ').Append(F(run.length)).Append(' ');
            AnimationState queued = animation.PlayQueued("Walk");
            text.Append(queued != null ? queued.name : "null").Append(' ');
            text.Append(animation.GetState("Missing") == null).Append(" | ");
            run.time = 1.0f;
            text.Append(F(run.normalizedTime)).Append(' ');
            run.normalizedTime = 0.75f;
            text.Append(F(run.time)).Append(' ');
            run.normalizedSpeed = 0.5f;
            text.Append(F(run.speed)).Append(' ').Append(F(run.normalizedSpeed)).Append(' ');
            run.weight = 0.4f;
            run.weight = float.NaN;
            run.speed = float.PositiveInfinity;
            text.Append(F(run.weight)).Append(' ').Append(F(run.speed)).Append(' ');
            run.layer = 3;
            run.blendMode = AnimationBlendMode.Additive;
            run.wrapMode = WrapMode.Loop;
            run.name = "Sprint";
            text.Append(run.layer).Append(' ').Append(run.blendMode).Append(' ').Append(run.wrapMode).Append(' ').Append(run.name).Append(' ');
            text.Append(animation["Sprint"] == run).Append(' ').Append(run.clip.name).Append(' ');
            text.Append(Caught(() => run.AddMixingTransform(null, true))).Append(" | ");
            AnimationState pose = animation["Pose"];
            pose.time = 1.0f;
            text.Append(F(pose.length)).Append(' ').Append(F(pose.normalizedTime)).Append(' ').Append(F(pose.normalizedSpeed)).Append(" | ");
            animation.cullingType = AnimationCullingType.BasedOnRenderers;
            text.Append(animation.animateOnlyIfVisible).Append(' ');
            animation.animateOnlyIfVisible = false;
            text.Append(animation.cullingType).Append(' ').Append(animation.animateOnlyIfVisible).Append(' ');
            animation.localBounds = new Bounds(new Vector3(5, 5, 5), new Vector3(1, 1, 1));
            text.Append(F(animation.localBounds.center.x)).Append(' ').Append(F(animation.localBounds.extents.y)).Append(' ');
            animation.wrapMode = WrapMode.ClampForever;
            animation.playAutomatically = false;
            animation.animatePhysics = true;
            text.Append(animation.wrapMode).Append(' ').Append(animation.playAutomatically).Append(' ').Append(animation.animatePhysics).Append(' ');
            animation.animatePhysics = false;
            animation.Stop();
            text.Append(animation.isPlaying);
            return text.ToString();
        }

        // Clips added under a new name and removed by clip and by name.
        public static string LegacyClips(object target, object clipObject)
        {
            Animation animation = (Animation)target;
            AnimationClip clip = (AnimationClip)clipObject;
            animation.AddClip(clip, "Copy");
            int added = animation.GetClipCount();
            AnimationState copy = animation["Copy"];
            string name = copy != null ? copy.clip.name : "null";
            animation.RemoveClip("Copy");
            int removed = animation.GetClipCount();
            animation.clip = clip;
            string defaultClip = animation.clip.name;
            animation.clip = null;
            return added + " " + name + " " + removed + " " + defaultClip + " " + (animation.clip == null) + " " +
                   Caught(() => animation.AddClip(null, "None")) + " " + Caught(() => animation.RemoveClip((AnimationClip)null));
        }

        // A clip sampled onto a game object at a time; a null object raises.
        public static string SampleOnto(object clipObject, object target)
        {
            AnimationClip clip = (AnimationClip)clipObject;
            GameObject go = (GameObject)target;
            clip.SampleAnimation(go, 0.25f);
            return F(go.transform.localPosition.x) + " " + Caught(() => clip.SampleAnimation(null, 0));
        }

        public static string KeepState(object target, object unused)
        {
            s_KeptState = ((Animation)target)["Walk"];
            return s_KeptState.name;
        }

        // The kept state after its component is gone, and the component.
        public static string KeptState(object target, object unused)
        {
            Animation animation = (Animation)target;
            return (s_KeptState ? "alive" : "gone") + " " + Caught(() => { float t = s_KeptState.time; }) + " " +
                   Caught(() => s_KeptState.name = "x") + " " + Caught(() => animation.Play("Walk")) + " " + Caught(() => animation.GetStateAtIndex(-1));
        }
    }
}

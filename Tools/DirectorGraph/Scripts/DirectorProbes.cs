using System;
using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using VezodEngine.Experimental.Director;

namespace DirectorProbes
{
    // What the script playables saw, in order; the tests take and clear it.
    public static class Journal
    {
        static readonly List<string> s_Lines = new List<string>();
        public static int MainThreadId = -1;

        public static void Add(string line)
        {
            s_Lines.Add(line);
        }

        public static string Take()
        {
            string text = string.Join("|", s_Lines.ToArray());
            s_Lines.Clear();
            return text;
        }

        public static string F(double value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        public static string ThreadNote()
        {
            return Thread.CurrentThread.ManagedThreadId == MainThreadId ? "" : "@worker";
        }
    }

    // Logs every override with its arguments.
    public class Recorder : Playable
    {
        public string label = "?";

        public override void PrepareFrame(FrameData info)
        {
            Journal.Add(label + ".Prepare " + info.frameId + " " + Journal.F(info.time) + " " + Journal.F(info.lastTime) + " " +
                        Journal.F(info.timeScale) + Journal.ThreadNote());
        }

        public override void ProcessFrame(FrameData info, object playerData)
        {
            Journal.Add(label + ".Process " + info.frameId + " " + (playerData == null ? "null" : playerData.ToString()));
        }

        public override void OnSetTime(float localTime)
        {
            Journal.Add(label + ".OnSetTime " + Journal.F(localTime));
        }

        public override void OnSetPlayState(PlayState newState)
        {
            Journal.Add(label + ".OnSetPlayState " + newState);
        }
    }

    // Overrides only ProcessFrame: time and play state stop here.
    public class ProcessOnly : Playable
    {
        public override void ProcessFrame(FrameData info, object playerData)
        {
            Journal.Add("ProcessOnly.Process " + info.frameId);
        }
    }

    // Overrides nothing.
    public class Plain : Playable
    {
    }

    // A parametrised class: its methods are cached under its non-generic parent.
    public class Tagged<T> : Recorder
    {
    }

    // Counts its frames and does nothing else: the cost of a call alone.
    public class Counter : Playable
    {
        public int prepared;

        public override void PrepareFrame(FrameData info)
        {
            ++prepared;
        }
    }

    public class Thrower : Playable
    {
        public override void PrepareFrame(FrameData info)
        {
            throw new InvalidOperationException("thrown by PrepareFrame");
        }
    }

    public static class Calls
    {
        public static void RecordMainThread()
        {
            Journal.MainThreadId = Thread.CurrentThread.ManagedThreadId;
        }

        public static Recorder NewRecorder(string label)
        {
            Recorder recorder = new Recorder();
            recorder.label = label;
            return recorder;
        }

        public static Playable NewPlain()
        {
            return new Plain();
        }

        public static Playable NewProcessOnly()
        {
            return new ProcessOnly();
        }

        public static Playable NewTagged(string label)
        {
            Tagged<int> tagged = new Tagged<int>();
            tagged.label = label;
            return tagged;
        }

        public static Playable NewCounter()
        {
            return new Counter();
        }

        public static Playable NewThrower()
        {
            return new Thrower();
        }

        static string Describe(Exception e)
        {
            if (e is System.Reflection.TargetInvocationException && e.InnerException != null)
                e = e.InnerException;
            return e.GetType().Name + ":" + e.Message;
        }

        static string Try(Func<string> action)
        {
            try
            {
                return action();
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        static string Name(Playable p)
        {
            Recorder r = p as Recorder;
            return p == null ? "null" : (r != null ? r.label : p.GetType().Name);
        }

        // Three recorders: a takes b and c; weights, time and play state
        // travel down through the overrides.
        public static string BuildGraph()
        {
            Recorder a = NewRecorder("a");
            Recorder b = NewRecorder("b");
            Recorder c = NewRecorder("c");
            List<string> parts = new List<string>();
            parts.Add(Playable.Connect(b, a).ToString());
            parts.Add(Playable.Connect(c, a).ToString());
            parts.Add(a.inputCount + "/" + a.outputCount + "/" + b.outputCount);
            a.SetInputWeight(0, 0.25f);
            a.SetInputWeight(1, -1.0f);
            parts.Add(Journal.F(a.GetInputWeight(0)) + "," + Journal.F(a.GetInputWeight(1)) + "," + Journal.F(a.GetInputWeight(2)));
            parts.Add(Name(a.GetInput(0)) + "," + Name(a.GetInput(1)) + "," + Name(a.GetInput(-1)) + "," + Name(a.GetInput(2)));
            parts.Add(Name(b.GetOutput(0)) + "," + Name(b.GetOutput(1)));
            a.time = 2.5;
            a.state = PlayState.Paused;
            parts.Add(a.state + "," + b.state + "," + Journal.F(a.time));
            parts.Add(Journal.Take());
            Playable[] inputs = a.GetInputs();
            parts.Add(inputs.Length + ":" + Name(inputs[0]) + "," + Name(inputs[1]));
            Playable.Disconnect(a, 0);
            parts.Add(Name(a.GetInput(0)) + "," + Name(b.GetOutput(0)) + "," + a.inputCount);
            a.Dispose();
            b.Dispose();
            c.Dispose();
            return string.Join(";", parts.ToArray());
        }

        public static string ReleasedCalls()
        {
            Recorder a = NewRecorder("a");
            int id = a.GetUniqueID();
            a.Dispose();
            a.Dispose();
            List<string> parts = new List<string>();
            parts.Add(id > 0 ? "id" : "no id");
            parts.Add(Try(() => a.GetUniqueID().ToString()));
            parts.Add(Try(() => a.inputCount.ToString()));
            parts.Add(Try(() => { a.GetInputs(null); return "no exception"; }));
            parts.Add(Try(() => { a.GetOutputs(new List<Playable>()); return "no exception"; }));
            parts.Add(Try(() => Playable.Connect(a, null).ToString()));
            return string.Join(";", parts.ToArray());
        }

        // The list keeps a longer item array, its items past the count stay,
        // and its version moves on.
        public static string ListFill()
        {
            Recorder a = NewRecorder("a");
            Recorder b = NewRecorder("b");
            Playable.Connect(b, a);
            Plain extra = new Plain();
            List<Playable> list = new List<Playable>(new Playable[] {extra, extra, extra});
            List<Playable>.Enumerator before = list.GetEnumerator();
            a.GetInputs(list);
            string moved = Try(() => { before.MoveNext(); return "enumerated"; });
            List<Playable> empty = new List<Playable>();
            a.GetInputs(empty);
            System.Reflection.MethodInfo fill =
                typeof(Playable).GetMethod("GetInputsInternal", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            System.Reflection.MethodInfo fillOutputs =
                typeof(Playable).GetMethod("GetOutputsInternal", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            List<object> objects = new List<object>();
            fillOutputs.Invoke(a, new object[] {objects});
            string wrong = Try(() => { fill.Invoke(a, new object[] {new List<int>()}); return "no exception"; });
            object[] items = (object[])typeof(List<Playable>).GetField("_items", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(list);
            string kept = items.Length + (items[1] == extra && items[2] == extra ? " kept" : " overwritten");
            string result = list.Count + ":" + Name(list[0]) + " " + kept + ";" + moved + ";" + empty.Count + ":" + Name(empty[0]) + ";" + objects.Count + ":" +
                            (objects[0] == null ? "null" : "object") + ";" + wrong;
            a.Dispose();
            b.Dispose();
            extra.Dispose();
            return result;
        }

        public static string Cycles()
        {
            Recorder a = NewRecorder("a");
            Recorder b = NewRecorder("b");
            List<string> parts = new List<string>();
            parts.Add(Playable.Connect(a, a).ToString());
            parts.Add(Playable.Connect(b, a).ToString());
            parts.Add(Playable.Connect(a, b).ToString());
            parts.Add(a.inputCount + "," + b.inputCount);
            a.Dispose();
            b.Dispose();
            return string.Join(";", parts.ToArray());
        }

        public static string FrameDataLayout()
        {
            Type t = typeof(FrameData);
            return System.Runtime.InteropServices.Marshal.SizeOf(t) + ":" + System.Runtime.InteropServices.Marshal.OffsetOf(t, "m_FrameID") + "," +
                   System.Runtime.InteropServices.Marshal.OffsetOf(t, "m_Time") + "," + System.Runtime.InteropServices.Marshal.OffsetOf(t, "m_LastTime") + "," +
                   System.Runtime.InteropServices.Marshal.OffsetOf(t, "m_TimeScale");
        }

        public static void Release(Playable playable)
        {
            playable.Dispose();
        }

        public static void Instantiate(Playable playable)
        {
            typeof(Playable).GetMethod("InstantiateEnginePlayable", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                .Invoke(playable, null);
        }

        public static void Play(DirectorPlayer player, Playable root, object data)
        {
            player.Play(root, data);
        }

        public static string PlayerCalls(DirectorPlayer player)
        {
            List<string> parts = new List<string>();
            parts.Add(Try(() => player.GetTimeUpdateMode().ToString()));
            parts.Add(Try(() => Journal.F(player.GetTime())));
            parts.Add(Try(() => { player.SetTimeUpdateMode(DirectorUpdateMode.Manual); return player.GetTimeUpdateMode().ToString(); }));
            parts.Add(Try(() => { player.Stop(); return "stopped"; }));
            return string.Join(";", parts.ToArray());
        }
    }
}

using System;
using VezodEngine;

namespace GUIFuzz
{
    // An OnGUI script whose calls come from the fuzzer's bytes: a small
    // program of GUI calls run in every pass, with windows whose functions run
    // slices of the same program (so windows inside windows, unbalanced
    // groups, singular matrices and throwing code all come up).
    public class GUIFuzzScript : MonoBehaviour
    {
        public byte[] program = new byte[0];
        public int depth;
        public int steps;

        const int kMaxSteps = 256;
        const int kMaxNesting = 4;

        void OnGUI()
        {
            GUI.depth = depth;
            steps = 0;
            Run(0, program.Length, 0);
        }

        int Byte(ref int pc, int end)
        {
            return pc < end ? program[pc++] : 0;
        }

        Rect NextRect(ref int pc, int end)
        {
            float x = Byte(ref pc, end) * 2 - 20;
            float y = Byte(ref pc, end) * 2 - 20;
            float w = Byte(ref pc, end) - 8;
            float h = Byte(ref pc, end) - 8;
            return new Rect(x, y, w, h);
        }

        // Styles of their own: the fuzzer's data folder has no built-in skin.
        static readonly GUIStyle s_Padded = MakePadded();

        static GUIStyle MakePadded()
        {
            GUIStyle style = new GUIStyle();
            style.padding = new RectOffset(3, 3, 2, 2);
            return style;
        }

        static GUIStyle Style(int k)
        {
            return (k & 1) != 0 ? s_Padded : GUIStyle.none;
        }

        static Matrix4x4 Singular()
        {
            Matrix4x4 m = new Matrix4x4();
            m.m33 = 1;
            return m;
        }

        static Matrix4x4 Identity()
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = 1; m.m11 = 1; m.m22 = 1; m.m33 = 1;
            return m;
        }

        // The window function runs the slice of the program that followed
        // the window call.
        GUI.WindowFunction Slice(int start, int end, int nesting)
        {
            return id => Run(start, end, nesting + 1);
        }

        void Run(int pc, int end, int nesting)
        {
            if (nesting > kMaxNesting)
                return;
            end = Math.Min(end, program.Length);
            while (pc < end && steps++ < kMaxSteps)
            {
                int op = program[pc++] % 36;
                switch (op)
                {
                    case 0: GUI.Label(NextRect(ref pc, end), "label", Style(op)); break;
                    case 1: GUI.Button(NextRect(ref pc, end), "button", Style(op)); break;
                    case 2: GUI.Toggle(NextRect(ref pc, end), (Byte(ref pc, end) & 1) != 0, "toggle", Style(op)); break;
                    case 3: GUI.Box(NextRect(ref pc, end), "box", Style(op)); break;
                    case 4: GUI.BeginGroup(NextRect(ref pc, end)); break;
                    case 5: GUI.EndGroup(); break;
                    case 6:
                    case 7:
                    {
                        int id = Byte(ref pc, end) % 4;
                        Rect rect = NextRect(ref pc, end);
                        int length = Byte(ref pc, end) % 24;
                        int start = pc;
                        pc = Math.Min(end, pc + length);
                        if (op == 6)
                            GUI.Window(id, rect, Slice(start, pc, nesting), "window", Style(id));
                        else
                            GUI.ModalWindow(id, rect, Slice(start, pc, nesting), "modal", Style(id));
                        break;
                    }
                    case 8: GUI.matrix = Singular(); break;
                    case 9: GUI.matrix = Identity(); break;
                    case 10: throw new InvalidOperationException("thrown by the fuzzed OnGUI");
                    case 11: GUI.Label(NextRect(ref pc, end), (GUIContent)null, Style(op)); break;
                    case 12: Event.current.Use(); break;
                    case 13: GUIUtility.GetControlID(Byte(ref pc, end), (FocusType)(Byte(ref pc, end) % 3)); break;
                    case 14: GUIUtility.keyboardControl = Byte(ref pc, end); break;
                    case 15: GUIUtility.hotControl = Byte(ref pc, end); break;
                    case 16: GUI.DragWindow(NextRect(ref pc, end)); break;
                    case 17: GUI.FocusWindow(Byte(ref pc, end) % 4); break;
                    case 18: GUI.BringWindowToFront(Byte(ref pc, end) % 4); break;
                    case 19: GUI.enabled = !GUI.enabled; break;
                    case 20: GUILayout.Button("layout button", Style(op)); break;
                    case 21: GUILayout.BeginHorizontal(Style(op)); break;
                    case 22: GUILayout.EndHorizontal(); break;
                    case 23: GUILayout.Label("layout label", Style(op)); break;
                    case 24: GUI.SetNextControlName("n" + Byte(ref pc, end) % 3); break;
                    case 25: GUI.FocusControl("n" + Byte(ref pc, end) % 3); break;
                    case 26:
                        // What only the finalizer should do, done to the master event.
                        typeof(Event).GetMethod("Cleanup", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                            .Invoke(Event.current, null);
                        break;
                    case 27: GUIUtility.ExitGUI(); break;
                    case 28: GUILayout.BeginArea(NextRect(ref pc, end)); break;
                    case 29: GUILayout.EndArea(); break;
                    case 30: GUIClip.Push(NextRect(ref pc, end)); break;
                    case 31: GUIClip.Pop(); break;
                    case 32: Graphics.DrawTexture(NextRect(ref pc, end), null); break;
                    case 33:
                    {
                        int id = Byte(ref pc, end) % 4;
                        Rect rect = NextRect(ref pc, end);
                        int length = Byte(ref pc, end) % 24;
                        int start = pc;
                        pc = Math.Min(end, pc + length);
                        GUILayout.Window(id, rect, Slice(start, pc, nesting), "layout window", Style(id));
                        break;
                    }
                    case 34: GUILayout.Toggle((Byte(ref pc, end) & 1) != 0, "layout toggle", Style(op)); break;
                    case 35: useGUILayout = !useGUILayout; break;
                }
            }
        }
    }

    public static class Calls
    {
        // Gives a script its program and depth.
        public static void Configure(GUIFuzzScript script, byte[] program, int depth)
        {
            script.program = program;
            script.depth = depth;
        }
    }
}

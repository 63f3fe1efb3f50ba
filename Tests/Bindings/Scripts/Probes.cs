using System;
using System.Collections;
using System.Collections.Generic;
using VezodEngine;
using Object = VezodEngine.Object;
using Random = VezodEngine.Random;

namespace BindingProbes
{
    // A script component that records what reaches it.
    public class Probe : MonoBehaviour
    {
        public static string log = "";

        public int invoked;

        void OnMessage(string text)
        {
            log += name + ":" + text + ";";
        }

        void DestroyOwnObject(string text)
        {
            log += name + ":" + text + ";";
            DestroyImmediate(gameObject);
        }

        public void Counted()
        {
            ++invoked;
        }

        IEnumerator Waits()
        {
            yield return null;
        }

        // Ends on the next frame.
        public IEnumerator Finishes()
        {
            yield return null;
        }
    }

    public class Settings : ScriptableObject
    {
    }

    public class NotAComponent
    {
    }

    // The target of weak listeners: records each call, and one of them throws.
    public class Listener
    {
        public string heard = "";

        public void First(string text) { heard += "first:" + text + ";"; }
        public void Throws(string text) { throw new InvalidOperationException("listener failed"); }
        public void Last(string text) { heard += "last:" + text + ";"; }
    }

    // What the native tests call: each returns what happened as text.
    public static partial class Calls
    {
        // Natives of the test binary that run the array helpers inside a real internal call.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern int ConvertListeners(Listener[] listeners);
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern string JoinStrings(string[] texts);
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern int FillObjects(Object[] slots, int start);

        public static string ArrayHelpers(object unused, object unused2)
        {
            Listener[] listeners = { new Listener(), new Listener(), new Listener(), null, new Listener() };
            string converted;
            try
            {
                converted = ConvertListeners(listeners).ToString();
            }
            catch (Exception e)
            {
                converted = Describe(e);
            }
            string joined = JoinStrings(new string[] { "a", null, "c" }) + "|" + JoinStrings(null);
            Object[] slots = new Object[4];
            slots[3] = new GameObject("Stale");
            int filled = FillObjects(slots, 1);
            string contents = (slots[0] == null) + "," + (slots[1] != null ? slots[1].name : "null") + "," + (slots[2] == null) + "," + (slots[3] == null);
            Object[] shortSlots = new Object[1];
            int intoShort = FillObjects(shortSlots, 0);
            return converted + "|" + ConvertListeners(new Listener[] { new Listener() }) + "|" + ConvertListeners(null) + "|" + joined + "|" +
                   filled + "," + contents + "|" + intoShort + "," + shortSlots[0].name;
        }

        static string Describe(Exception e)
        {
            return e.GetType().Name + ":" + e.Message;
        }

        public static string GetChild(Transform t, object index)
        {
            try
            {
                return t.GetChild((int)index).name;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string SetLayer(GameObject go, object layer)
        {
            go.layer = (int)layer;
            return go.layer.ToString();
        }

        public static string CompareTag(GameObject go, object tag)
        {
            try
            {
                return go.CompareTag((string)tag) ? "true" : "false";
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string SetTag(GameObject go, object tag)
        {
            try
            {
                go.tag = (string)tag;
                return go.tag;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string InvokeRepeating(Probe probe, object rate)
        {
            try
            {
                probe.InvokeRepeating("Counted", 0.0f, (float)rate);
                return probe.IsInvoking("Counted") ? "invoking" : "idle";
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string Message(GameObject go, object kind)
        {
            Probe.log = "";
            switch ((string)kind)
            {
                case "send": go.SendMessage("OnMessage", "send"); break;
                case "upwards": go.SendMessageUpwards("OnMessage", "up"); break;
                case "broadcast": go.BroadcastMessage("OnMessage", "down"); break;
                case "destroying": go.BroadcastMessage("DestroyOwnObject", "gone"); break;
            }
            return Probe.log;
        }

        public static string DestroyNow(Behaviour behaviour, object unused)
        {
            Object.Destroy(behaviour);
            return (behaviour.enabled ? "enabled" : "disabled") + "," + (behaviour == null ? "gone" : "alive");
        }

        public static string IsNull(Object o, object unused)
        {
            return (o == null ? "null" : "alive") + "," + (o ? "true" : "false") + "," + o.ToString();
        }

        public static string GetComponentKinds(GameObject go, object unused)
        {
            Transform t = go.GetComponent<Transform>();
            Probe p = go.GetComponent<Probe>();
            Component byName = go.GetComponent("Probe");
            Transform viaComponent = p != null ? p.GetComponent<Transform>() : null;
            return (t == go.transform) + "," + (p != null) + "," + (byName == p) + "," + (viaComponent == t);
        }

        public static string FillList(GameObject go, object count)
        {
            List<Component> list = new List<Component>();
            for (int i = 0; i < (int)count; ++i)
                list.Add(go.transform);
            go.GetComponents(typeof(Component), list);
            return list.Count.ToString();
        }

        public static string NewGameObject(object name, object unused)
        {
            GameObject go = name == null ? new GameObject() : new GameObject((string)name);
            return go.name + "," + go.GetComponents(typeof(Component)).Length;
        }

        public static string Parenting(Transform child, Transform parent)
        {
            child.localPosition = new Vector3(1, 2, 3);
            parent.position = new Vector3(10, 0, 0);
            child.SetParent(parent, true);
            string kept = child.position.ToString();
            child.SetParent(null, false);
            string local = child.position.ToString();
            child.SetParent(parent, false);
            return kept + "|" + local + "|" + child.position + "|" + child.IsChildOf(parent) + "|" + parent.childCount;
        }

        public static string RandomDraws(object seed, object unused)
        {
            Random.seed = (int)seed;
            string text = Random.seed.ToString();
            int same = Random.Range(3, 3);
            text += "," + same + "," + Random.seed;
            float v = Random.value;
            text += "," + (Random.seed == (int)seed ? "unchanged" : "advanced");
            int lowest = int.MaxValue, highest = int.MinValue;
            int descendingLowest = int.MaxValue, descendingHighest = int.MinValue;
            bool negativeW = false;
            for (int i = 0; i < 2000; ++i)
            {
                int up = Random.Range(0, 10);
                lowest = Math.Min(lowest, up);
                highest = Math.Max(highest, up);
                int down = Random.Range(10, 0);
                descendingLowest = Math.Min(descendingLowest, down);
                descendingHighest = Math.Max(descendingHighest, down);
                negativeW |= Random.rotation.w < 0 || Random.rotationUniform.w < 0;
                float f = Random.Range(2.0f, 5.0f);
                if (f < 2.0f || f > 5.0f)
                    return "float out of range: " + f;
                if (Random.insideUnitSphere.magnitude > 1.0001f || Math.Abs(Random.onUnitSphere.magnitude - 1.0f) > 0.001f)
                    return "sphere out of range";
                if (Random.insideUnitCircle.x * Random.insideUnitCircle.x > 1.0001f)
                    return "circle out of range";
            }
            return text + "," + lowest + "-" + highest + "," + descendingLowest + "-" + descendingHighest + "," + (negativeW ? "negative w" : "w>=0") + "," + (v >= 0 && v <= 1);
        }

        public static string Preferences(object unused, object unused2)
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("score@best", 7);
            string shared = PlayerPrefs.GetInt("score_best", -1).ToString();
            PlayerPrefs.SetString("name", "Ada");
            PlayerPrefs.SetFloat("volume", 0.5f);
            string typed = PlayerPrefs.GetInt("name", -1) + "," + PlayerPrefs.GetString("volume", "none") + "," +
                           PlayerPrefs.GetFloat("volume", 0.0f) + "," + PlayerPrefs.GetString("name", "none");
            PlayerPrefs.DeleteKey("name");
            return shared + "," + typed + "," + PlayerPrefs.HasKey("name") + "," + PlayerPrefs.HasKey("volume");
        }

        public static string LogAtEveryLevel(Object context, object unused)
        {
            Debug.Log("plain", context);
            Debug.LogWarning("careful");
            Debug.LogError("broken");
            Debug.LogAssertion("asserted");
            Debug.LogException(new InvalidOperationException("thrown"));
            Debug.WriteLineToLogFile("raw line");
            return Debug.developerConsoleVisible.ToString();
        }

        public static string TextureFormats(object format, object renderTexture)
        {
            try
            {
                return (bool)renderTexture ? SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)(int)format).ToString()
                                           : SystemInfo.SupportsTextureFormat((TextureFormat)(int)format).ToString();
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string TimeSettings(object unused, object unused2)
        {
            Time.fixedDeltaTime = 0.0f;
            string low = Time.fixedDeltaTime.ToString("R");
            Time.fixedDeltaTime = 100.0f;
            string high = Time.fixedDeltaTime.ToString("R");
            Time.fixedDeltaTime = 0.02f;
            Time.maximumDeltaTime = 0.001f;
            string maximum = Time.maximumDeltaTime.ToString("R");
            Time.timeScale = 100.0f;
            Time.timeScale = 101.0f;
            Time.timeScale = -1.0f;
            string scale = Time.timeScale.ToString("R");
            Time.timeScale = 1.0f;
            return low + "," + high + "," + maximum + "," + scale;
        }

        public static string ProfilerAndMemory(object unused, object unused2)
        {
            Profiler.enabled = true;
            return Profiler.enabled + "," + Profiler.supported;
        }

        public static string MadeWithNew(object unused, object unused2)
        {
            Settings made = new Settings();
            Settings created = ScriptableObject.CreateInstance<Settings>();
            ScriptableObject missing = ScriptableObject.CreateInstance("NoSuchScript");
            return (made != null) + "," + (created != null) + "," + (missing == null);
        }

        public static string ArgumentValue(object name, object unused)
        {
            return Application.HasARGV((string)name) + ":" + Application.GetValueForARGV((string)name);
        }

        public static string LevelQueries(object unused, object unused2)
        {
            return Application.GetStreamProgressForLevel(-1) + "," + Application.GetStreamProgressForLevel(Application.levelCount) + "," +
                   Application.GetStreamProgressForLevelByName("nowhere") + "," + Application.CanStreamedLevelBeLoaded(-1) + "," +
                   Application.isEditor + "," + Application.platform + "," + Application.internetReachability + "," +
                   Application.CanStreamedLevelBeLoaded("nowhere") + "," + Application.isLoadingLevel;
        }

        public static string Siblings(Transform parent, object unused)
        {
            Transform first = parent.GetChild(0);
            first.SetSiblingIndex(-1);
            string moved = first.GetSiblingIndex().ToString();
            first.SetAsFirstSibling();
            return moved + "," + first.GetSiblingIndex() + "," + parent.Find(first.name).name;
        }

        // Input: every answer of one query, or the exception it raised.
        static string Attempt(System.Func<string> query)
        {
            try
            {
                return query();
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        static string Num(double value)
        {
            return value.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        static double Len(Vector3 v)
        {
            return System.Math.Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        }

        public static string InputKeys(object code, object unused)
        {
            KeyCode key = (KeyCode)(int)code;
            return Attempt(() => Input.GetKey(key) + "," + Input.GetKeyDown(key) + "," + Input.GetKeyUp(key));
        }

        public static string InputNamedKeys(object name, object unused)
        {
            string text = (string)name;
            return Attempt(() => Input.GetKey(text).ToString()) + "|" + Attempt(() => Input.GetKeyDown(text).ToString()) + "|" +
                   Attempt(() => Input.GetKeyUp(text).ToString());
        }

        public static string InputMouseButtons(object button, object unused)
        {
            int b = (int)button;
            return Attempt(() => Input.GetMouseButton(b) + "," + Input.GetMouseButtonDown(b) + "," + Input.GetMouseButtonUp(b));
        }

        public static string InputAxes(object name, object unused)
        {
            string axis = (string)name;
            return Num(Input.GetAxis(axis)) + "," + Num(Input.GetAxisRaw(axis)) + "," + Input.GetButton(axis) + "," + Input.GetButtonDown(axis) + "," +
                   Input.GetButtonUp(axis);
        }

        public static string InputState(object unused, object unused2)
        {
            Vector3 mouse = Input.mousePosition;
            Vector2 scroll = Input.mouseScrollDelta;
            string read = Num(mouse.x) + "," + Num(mouse.y) + "," + Num(mouse.z) + "," + Num(scroll.x) + "," + Num(scroll.y) + "," + Input.inputString + "," +
                          Input.compositionString + "," + Input.anyKey + "," + Input.anyKeyDown + "," + Input.imeIsSelected + "," + Input.mousePresent;
            Input.imeCompositionMode = IMECompositionMode.On;
            Input.compositionCursorPos = new Vector2(3.5f, -2f);
            Input.eatKeyPressOnTextFieldFocus = false;
            Input.simulateMouseWithTouches = true;
            Input.multiTouchEnabled = true;
            Input.compensateSensors = true;
            Vector2 cursor = Input.compositionCursorPos;
            string written = Input.imeCompositionMode + "," + Num(cursor.x) + "," + Num(cursor.y) + "," + Input.eatKeyPressOnTextFieldFocus + "," +
                             Input.simulateMouseWithTouches + "," + Input.multiTouchEnabled + "," + Input.compensateSensors;
            return read + "|" + written + "|" + Input.GetJoystickNames().Length + "," + Input.deviceOrientation;
        }

        public static string InputDevices(object unused, object unused2)
        {
            string touches = Input.touchCount + "," + Input.touches.Length + "," + Attempt(() => Input.GetTouch(0).fingerId.ToString()) + "," +
                             Attempt(() => Input.GetTouch(-1).fingerId.ToString());
            Vector3 a = Input.acceleration;
            string acceleration = Input.accelerationEventCount + "," + Input.accelerationEvents.Length + "," +
                                  Attempt(() => Num(Input.GetAccelerationEvent(0).deltaTime)) + "," + Num(a.x + a.y + a.z);
            Gyroscope gyro = Input.gyro;
            gyro.enabled = true;
            gyro.updateInterval = 0.5f;
            Quaternion q = gyro.attitude;
            Vector3 sum = gyro.rotationRate + gyro.rotationRateUnbiased + gyro.gravity + gyro.userAcceleration;
            string gyroscope = Input.isGyroAvailable + "," + gyro.enabled + "," + Num(gyro.updateInterval) + "," + Num(q.x) + " " + Num(q.y) + " " +
                               Num(q.z) + " " + Num(q.w) + "," + Num(Len(sum));
            LocationService location = Input.location;
            location.Start();
            LocationInfo last = location.lastData;
            location.Stop();
            string place = location.isEnabledByUser + "," + location.status + "," + Num(last.latitude + last.longitude + last.altitude) + "," +
                           Num(last.timestamp);
            Compass compass = Input.compass;
            compass.enabled = true;
            string heading = compass.enabled + "," + Num(compass.magneticHeading + compass.trueHeading + compass.headingAccuracy) + "," +
                             Num(Len(compass.rawVector)) + "," + Num(compass.timestamp);
            return touches + "|" + acceleration + "|" + gyroscope + "|" + place + "|" + heading;
        }

        public static string InputResets(object unused, object unused2)
        {
            Input.ResetInputAxes();
            return Num(Input.GetAxisRaw("Horizontal")) + "," + Input.inputString.Length;
        }
        // Math: the engine's answers against references in double precision; the
        // largest component error of each family.
        static double QuatError(Quaternion q, double x, double y, double z, double w)
        {
            // q and -q are the same rotation.
            double plus = System.Math.Max(System.Math.Max(System.Math.Abs(q.x - x), System.Math.Abs(q.y - y)), System.Math.Max(System.Math.Abs(q.z - z), System.Math.Abs(q.w - w)));
            double minus = System.Math.Max(System.Math.Max(System.Math.Abs(q.x + x), System.Math.Abs(q.y + y)), System.Math.Max(System.Math.Abs(q.z + z), System.Math.Abs(q.w + w)));
            return System.Math.Min(plus, minus);
        }

        static double[] ReferenceLookRotation(Vector3 f, Vector3 u)
        {
            double fl = System.Math.Sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
            double zx = f.x / fl, zy = f.y / fl, zz = f.z / fl;
            double xx = u.y * zz - u.z * zy, xy = u.z * zx - u.x * zz, xz = u.x * zy - u.y * zx;
            double xl = System.Math.Sqrt(xx * xx + xy * xy + xz * xz);
            xx /= xl; xy /= xl; xz /= xl;
            double yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
            // Columns x, y, z of the rotation matrix to a quaternion.
            double m00 = xx, m11 = yy, m22 = zz;
            double trace = m00 + m11 + m22;
            double qx, qy, qz, qw;
            if (trace > 0)
            {
                double s = System.Math.Sqrt(trace + 1.0) * 2;
                qw = 0.25 * s; qx = (yz - zy) / s; qy = (zx - xz) / s; qz = (xy - yx) / s;
            }
            else if (m00 > m11 && m00 > m22)
            {
                double s = System.Math.Sqrt(1.0 + m00 - m11 - m22) * 2;
                qw = (yz - zy) / s; qx = 0.25 * s; qy = (yx + xy) / s; qz = (zx + xz) / s;
            }
            else if (m11 > m22)
            {
                double s = System.Math.Sqrt(1.0 + m11 - m00 - m22) * 2;
                qw = (zx - xz) / s; qx = (yx + xy) / s; qy = 0.25 * s; qz = (zy + yz) / s;
            }
            else
            {
                double s = System.Math.Sqrt(1.0 + m22 - m00 - m11) * 2;
                qw = (xy - yx) / s; qx = (zx + xz) / s; qy = (zy + yz) / s; qz = 0.25 * s;
            }
            return new double[] { qx, qy, qz, qw };
        }

        public static string MathAgainstReference(object unused, object unused2)
        {
            System.Random random = new System.Random(7);
            double angleAxis = 0, look = 0, lerp = 0, half = 0;
            for (int i = 0; i < 200; ++i)
            {
                Vector3 axis = new Vector3((float)(random.NextDouble() * 4 - 2), (float)(random.NextDouble() * 4 - 2), (float)(random.NextDouble() * 4 - 2));
                float degrees = (float)(random.NextDouble() * 720 - 360);
                double length = System.Math.Sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
                double h = degrees * System.Math.PI / 360.0;
                double s = System.Math.Sin(h) / length;
                angleAxis = System.Math.Max(angleAxis, QuatError(Quaternion.AngleAxis(degrees, axis), axis.x * s, axis.y * s, axis.z * s, System.Math.Cos(h)));

                Vector3 forward = new Vector3((float)(random.NextDouble() * 2 - 1), (float)(random.NextDouble() * 2 - 1), (float)(random.NextDouble() * 2 - 1));
                double[] r = ReferenceLookRotation(forward, Vector3.up);
                look = System.Math.Max(look, QuatError(Quaternion.LookRotation(forward, Vector3.up), r[0], r[1], r[2], r[3]));

                Quaternion a = Quaternion.AngleAxis(degrees, axis);
                Quaternion b = Quaternion.AngleAxis(-degrees * 0.5f, forward);
                float t = (float)(random.NextDouble() * 1.4 - 0.2);
                double tc = System.Math.Min(System.Math.Max(t, 0.0), 1.0);
                double sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -1 : 1;
                double lx = a.x + (sign * b.x - a.x) * tc, ly = a.y + (sign * b.y - a.y) * tc, lz = a.z + (sign * b.z - a.z) * tc, lw = a.w + (sign * b.w - a.w) * tc;
                double ll = System.Math.Sqrt(lx * lx + ly * ly + lz * lz + lw * lw);
                lerp = System.Math.Max(lerp, QuatError(Quaternion.Lerp(a, b, t), lx / ll, ly / ll, lz / ll, lw / ll));

                // Normal halves keep 11 significant bits: truncation loses less than 2^-10 of the value.
                float v = (float)((1 + random.NextDouble()) * System.Math.Pow(2, random.Next(-14, 15)) * (i % 2 == 0 ? 1 : -1));
                double back = Mathf.HalfToFloat(Mathf.FloatToHalf(v));
                half = System.Math.Max(half, System.Math.Abs(back - v) / System.Math.Abs(v));
            }
            return Num(angleAxis) + "," + Num(look) + "," + Num(lerp) + "," + Num(half);
        }

        public static string MathStructures(object unused, object unused2)
        {
            Bounds box = new Bounds(new Vector3(1, 0, 0), new Vector3(2, 2, 2));
            float distance;
            bool hit = box.IntersectRay(new Ray(new Vector3(-5, 0, 0), new Vector3(1, 0, 0)), out distance);
            string bounds = box.Contains(new Vector3(1.5f, 0.5f, 0)) + "," + box.Contains(new Vector3(3, 0, 0)) + "," + Num(box.SqrDistance(new Vector3(4, 0, 0))) + "," +
                            hit + "," + Num(distance) + "," + box.ClosestPoint(new Vector3(5, 5, 0));
            Matrix4x4 singular = new Matrix4x4();
            Matrix4x4 inverted;
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, new Vector3(2, 2, 2));
            string matrix = Matrix4x4.Invert(singular, out inverted) + "," + trs.isIdentity + "," + Matrix4x4.TRS(Vector3.zero, Quaternion.identity, Vector3.one).isIdentity + "," +
                            Num(trs.inverse.m03) + "," + Num(trs.transpose.m30);
            Vector3 n = new Vector3(0, 0, 5), tangent = new Vector3(1, 0, 1);
            Vector3.OrthoNormalize(ref n, ref tangent);
            string vectors = n + "," + tangent + "," + Vector3.Slerp(Vector3.right, Vector3.up, 2f).ToString("F3");
            Gizmos.color = Color.black;
            Gizmos.matrix = trs;
            Gizmos.DrawLine(Vector3.zero, Vector3.one);
            string gizmos = (Gizmos.color.r + Gizmos.color.a) + "," + Gizmos.matrix.isIdentity;
            string layers = LayerMask.NameToLayer("Default") + "," + LayerMask.NameToLayer("No Such Layer") + "," + LayerMask.LayerToName(0) + "," +
                            LayerMask.LayerToName(32).Length;
            float angle;
            Vector3 axis;
            Quaternion.identity.ToAngleAxis(out angle, out axis);
            return bounds + "|" + matrix + "|" + vectors + "|" + gizmos + "|" + layers + "|" + Num(angle) + "," + axis;
        }
        // Hashes, colours and an operation the test made.
        public static string HashAndColour(object text, object colour)
        {
            Color c;
            bool parsed = ColorUtility.TryParseHtmlString((string)colour, out c);
            Hash128 h = Hash128.Parse((string)text);
            return h.ToString() + "," + h.isValid + "," + (h == Hash128.Parse(h.ToString())) + "|" + parsed + "," + Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + "," +
                   Num(c.a);
        }

        public static string OperationState(AsyncOperation operation, object unused)
        {
            string before = operation.isDone + "," + Num(operation.progress) + "," + operation.allowSceneActivation;
            operation.priority = 3;
            int three = operation.priority;
            operation.priority = -5;
            operation.allowSceneActivation = false;
            string after = three + "," + operation.priority + "," + operation.allowSceneActivation;
            operation.InternalDestroy();
            string disposed = Attempt(() => operation.isDone.ToString()) + "," + Attempt(() => { operation.priority = -5; return "set"; }) + "," +
                              Attempt(() => { operation.InternalDestroy(); return "again"; });
            return before + "|" + after + "|" + disposed;
        }

        public static string LogWriter(object text, object unused)
        {
            VezodLogWriter.WriteStringToVezodLog((string)text);
            return VezodEventQueueSystem.GetGlobalEventQueue() == System.IntPtr.Zero ? "none" : "queue";
        }
        public static string RectLayout(RectTransform rect, object offset)
        {
            Vector2 start = rect.anchorMin;
            rect.anchorMin = new Vector2(start.x + (float)offset, start.y);
            Vector2 size = rect.sizeDelta;
            rect.sizeDelta = new Vector2(size.x + (float)offset, size.y);
            return Num(rect.anchorMin.x - start.x) + "," + Num(rect.sizeDelta.x - size.x) + "," + (rect.drivenByObject == null) + "," + rect.drivenProperties + "," +
                   Num(rect.rect.width);
        }

        public static string TextContents(TextAsset asset, object unused)
        {
            byte[] bytes = asset.bytes;
            return asset.text + "," + bytes.Length + "," + bytes[bytes.Length - 1];
        }
        public static string GlobalIllumination(object unused, object unused2)
        {
            DynamicGI.synchronousMode = true;
            DynamicGI.SetEmissive(null, Color.white);
            DynamicGI.UpdateMaterialsForRenderer(null);
            VezodEngineInternal.GIDebugVisualisation.PauseCycleMode();
            VezodEngineInternal.GIDebugVisualisation.PlayCycleMode();
            VezodEngineInternal.GIDebugVisualisation.texType = VezodEngineInternal.GITextureType.Irradiance;
            VezodEngineInternal.GIDebugVisualisation.CycleSkipInstances(3);
            VezodEngineInternal.GIDebugVisualisation.ResetRuntimeInputTextures();
            return DynamicGI.synchronousMode + "," + VezodEngineInternal.GIDebugVisualisation.cycleMode + "," +
                   VezodEngineInternal.GIDebugVisualisation.pauseCycleMode + "," + VezodEngineInternal.GIDebugVisualisation.texType;
        }
        // Sets the GI settings' two script-tunable values and reads them back.
        public static string GISettingsValues(object unused, object unused2)
        {
            string before = Num(DynamicGI.indirectScale) + "," + Num(DynamicGI.updateThreshold);
            DynamicGI.indirectScale = 2.5f;
            DynamicGI.updateThreshold = 0.125f;
            return before + "," + Num(DynamicGI.indirectScale) + "," + Num(DynamicGI.updateThreshold);
        }
        public static string CrashReports(object unused, object unused2)
        {
            double time = 5;
            string text = "old";
            CrashReport.GetReportData("any", out time, out text);
            return CrashReport.GetReports().Length + "," + Num(time) + "," + (text == "") + "," + CrashReport.RemoveReport("any");
        }
    }
}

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
    public static class Calls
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
    }
}

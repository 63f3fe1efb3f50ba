using System;
using System.Collections;
using VezodEngine;

// Scripts of the lifecycle fixture scene: Root carries a Driver and a Receiver,
// its child Child a Receiver; Doomed destroys its own game object in Awake;
// Thrower throws in Awake. Every line goes to the console with a prefix per
// stream: "F " the driver and the receivers, "X " what depends on the timing
// of fixed steps, "D " Doomed, "T " Thrower. Stored (a scene of its own) logs
// the values its fields were stored with ("S ") and ends the game.
namespace Fixture
{
    public interface IReceiver
    {
    }

    public class Receiver : MonoBehaviour, IReceiver
    {
        public static Receiver s_Child;

        bool IsChild { get { return GetComponent<Driver>() == null; } }
        string Where { get { return IsChild ? "Child" : "Root"; } }

        void Awake()
        {
            if (IsChild)
                s_Child = this;
        }

        void Ping(int frame) { Driver.Log("Ping " + frame + " on " + Where); }
        void Greet() { Driver.Log("Greet on " + Where); }

        void OnDestroy()
        {
            if (s_Child == this)
                Driver.Log("Receiver OnDestroy on Child");
        }
    }

    public class Driver : MonoBehaviour
    {
        int m_Frame;
        bool m_RoutineDone;
        bool m_Quitting;
        Component m_DestroyedChild;

        public static void Log(string text) { Console.WriteLine("F " + text); }

        // The component the query finds, checked against reflection: the
        // searched type must be the found one's class, a base of it or an
        // interface it implements.
        void Check(string label, Type type)
        {
            Component found = GetComponent(type);
            string text = found == null ? "null" : found.GetType().Name;
            if (found != null && !(found.GetType() == type || found.GetType().IsSubclassOf(type) || type.IsAssignableFrom(found.GetType())))
                text += " (not of the searched kind)";
            Log("GetComponent " + label + ": " + text);
        }

        void Awake()
        {
            Log("Awake");
            Check("Transform", typeof(Transform));
            Check("Component", typeof(Component));
            Check("Behaviour", typeof(Behaviour));
            Check("Receiver", typeof(Receiver));
            Check("IReceiver", typeof(IReceiver));
            Check("Camera", typeof(Camera));
            try
            {
                GetComponent((Type)null);
                Log("GetComponent(null) returned");
            }
            catch (ArgumentException e)
            {
                Log("GetComponent(null): " + e.Message);
            }
        }

        void OnEnable() { Log("OnEnable"); }

        void Start()
        {
            Log("Start");
            StartCoroutine(Routine());
            // One coroutine awaited by two: only the first waiter resumes.
            Coroutine shared = StartCoroutine(Shared());
            StartCoroutine(WaitFor(shared, "first"));
            StartCoroutine(WaitFor(shared, "second"));
            Invoke("Invoked", 0.0f);
            Log("IsInvoking " + IsInvoking("Invoked"));
            try
            {
                InvokeRepeating("Invoked", 0.0f, 0.000001f);
                Log("InvokeRepeating accepted");
            }
            catch (Exception e)
            {
                Log("InvokeRepeating refused: " + e.Message);
            }
        }

        // A delay of 0 runs in the first pass of the fixed step or of the frame,
        // whichever comes first: that depends on the timing.
        void Invoked() { Console.WriteLine("X Invoked"); }

        IEnumerator Routine()
        {
            Log("Routine begins in frame " + m_Frame);
            yield return null;
            Log("Routine after null in frame " + m_Frame);
            yield return new WaitForEndOfFrame();
            Log("Routine at the end of frame " + m_Frame);
            yield return StartCoroutine(Inner());
            Log("Routine after Inner in frame " + m_Frame);
            yield return new WaitForFixedUpdate();
            Console.WriteLine("X Routine after a fixed step");
            m_RoutineDone = true;
        }

        IEnumerator Shared()
        {
            yield return null;
            Log("Shared ends in frame " + m_Frame);
        }

        IEnumerator WaitFor(Coroutine coroutine, string waiter)
        {
            yield return coroutine;
            Log("The " + waiter + " waiter resumes in frame " + m_Frame);
        }

        IEnumerator Inner()
        {
            Log("Inner begins in frame " + m_Frame);
            yield return null;
            Log("Inner after null in frame " + m_Frame);
        }

        void FixedUpdate()
        {
            Console.WriteLine("X FixedUpdate");
        }

        void Update()
        {
            ++m_Frame;
            Log("Update " + m_Frame);
            if (m_Frame == 2)
            {
                SendMessage("Ping", 2);
                BroadcastMessage("Greet");
            }
            else if (m_Frame == 3)
            {
                m_DestroyedChild = Receiver.s_Child;
                Log("Destroying Child");
                Destroy(m_DestroyedChild.gameObject);
            }
            else if (m_Frame == 4)
            {
                try
                {
                    m_DestroyedChild.SendMessage("Greet");
                    Log("SendMessage to the destroyed child went through");
                }
                catch (NullReferenceException)
                {
                    Log("SendMessage to the destroyed child refused");
                }
                BroadcastMessage("Greet");
            }
            if (m_Frame >= 5 && m_RoutineDone && !m_Quitting)
            {
                m_Quitting = true;
                Console.WriteLine("X quitting");
                Application.Quit();
            }
        }

        void LateUpdate() { Log("LateUpdate " + m_Frame); }
        void OnDisable() { Log("OnDisable"); }
        void OnDestroy() { Log("OnDestroy"); }
    }

    public class Doomed : MonoBehaviour
    {
        void Awake()
        {
            Console.WriteLine("D Awake");
            Destroy(gameObject);
        }

        void OnEnable() { Console.WriteLine("D OnEnable"); }
        void Start() { Console.WriteLine("D Start"); }
        void Update() { Console.WriteLine("D Update"); }
        void OnDestroy() { Console.WriteLine("D OnDestroy"); }
    }

    public class Thrower : MonoBehaviour
    {
        void Awake()
        {
            Console.WriteLine("T Awake");
            throw new InvalidOperationException("thrown in Awake");
        }

        void OnEnable() { Console.WriteLine("T OnEnable"); }
        void Update() { Console.WriteLine("T Update"); }
    }

    public class Stored : MonoBehaviour
    {
        public int number = -1;
        public float ratio = -1f;
        public bool flag;
        public string text = "default";
        // Never stored: keeps its default.
        public int kept = 7;

        void Awake()
        {
            Console.WriteLine("S " + number + " " + ratio.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " + flag + " [" +
                              text + "] " + kept);
        }

        void Update() { Application.Quit(); }
    }
}

namespace Fixture
{
    // What each phase object hears, "P <object> <event> in frame <n>"; the
    // switcher changes them as the frames go (and ends the game).
    public class Phases : MonoBehaviour
    {
        public static int s_Frame;

        void Log(string what) { Console.WriteLine("P " + gameObject.name + " " + what + " in frame " + s_Frame); }

        void Awake() { Log("Awake"); }
        void OnEnable() { Log("OnEnable"); }
        void Start() { Log("Start"); }
        void OnDisable() { Log("OnDisable"); }
    }

    // On the object "Early", after its Phases: disables that behaviour while
    // the scene loads (before the first frame). Then, frame by frame: enables
    // it again (2), enables the Phases of "Sleeper", stored disabled (3),
    // activates "Hidden", its inactive child (4), and quits (6).
    public class Switcher : MonoBehaviour
    {
        int m_Frame;
        static GameObject s_Hidden;

        void Awake()
        {
            GetComponent<Phases>().enabled = false;
            // An inactive object is found only below its parent.
            s_Hidden = transform.Find("Hidden").gameObject;
        }

        void Update()
        {
            Phases.s_Frame = ++m_Frame;
            if (m_Frame == 2)
                GetComponent<Phases>().enabled = true;
            else if (m_Frame == 3)
                GameObject.Find("Sleeper").GetComponent<Phases>().enabled = true;
            else if (m_Frame == 4)
                s_Hidden.SetActive(true);
            else if (m_Frame == 6)
                Application.Quit();
        }
    }
}

namespace Fixture
{
    // A software cursor of 8 x 8 distinct texels (red 30 x column, green 30 x
    // row from the bottom, blue 200) with its hot spot 3 in and 2 down from
    // its top left corner: in frame 3 it logs where the mouse is and takes a
    // screenshot, and quits two frames later.
    public class SoftwareCursorShot : MonoBehaviour
    {
        int m_Frame;

        void Start()
        {
            Texture2D texture = new Texture2D(8, 8, TextureFormat.RGBA32, false);
            texture.filterMode = FilterMode.Point;
            Color32[] texels = new Color32[64];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    texels[y * 8 + x] = new Color32((byte)(30 * x), (byte)(30 * y), 200, 255);
            texture.SetPixels32(texels);
            texture.Apply();
            Cursor.SetCursor(texture, new Vector2(3, 2), CursorMode.ForceSoftware);
        }

        void Update()
        {
            ++m_Frame;
            if (m_Frame == 3)
            {
                Vector3 mouse = Input.mousePosition;
                Console.WriteLine("Cursor: the mouse at " + mouse.x + " " + mouse.y + " of " + Screen.width + " x " + Screen.height);
                Application.CaptureScreenshot("cursor.png", 0);
            }
            if (m_Frame == 5)
                Application.Quit();
        }
    }
}

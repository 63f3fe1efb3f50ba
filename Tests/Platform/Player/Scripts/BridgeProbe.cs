using System;
using VezodEngine;

// The demo game's script classes for the remote-screen tests: the player's
// scripts say what the host's input did to them (the screen size, the mouse
// position and buttons, and the keys a and b), each when it changes.
namespace Demo
{
    public static class DemoStartup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad()
        {
            Console.WriteLine("Demo: the game's scripts are loaded");
        }
    }

    public class Lifecycle : MonoBehaviour
    {
        bool m_FrameRan;
        int m_Width;
        int m_Height;
        Vector3 m_Mouse;
        bool m_Left;
        readonly string[] m_Keys = { "a", "b" };
        readonly bool[] m_Held = new bool[2];

        static void Log(string text)
        {
            Console.WriteLine("Bridge: " + text);
        }

        void Update()
        {
            if (!m_FrameRan)
            {
                m_FrameRan = true;
                Console.WriteLine("Demo: a frame has run");
            }
            if (Screen.width != m_Width || Screen.height != m_Height)
            {
                m_Width = Screen.width;
                m_Height = Screen.height;
                Log("screen " + m_Width + "x" + m_Height);
            }
            Vector3 mouse = Input.mousePosition;
            if (mouse.x != m_Mouse.x || mouse.y != m_Mouse.y)
            {
                m_Mouse = mouse;
                Log("mouse " + mouse.x + " " + mouse.y);
            }
            bool left = Input.GetKey("mouse 0");
            if (left != m_Left)
            {
                m_Left = left;
                Log("left button " + (left ? "down" : "up"));
            }
            // Keys: what went down and up this frame, and whether the key is
            // held or went down (the script API's GetKey) when that changes.
            for (int i = 0; i < m_Keys.Length; ++i)
            {
                string key = m_Keys[i];
                if (Input.GetKeyDown(key) || Input.GetKeyUp(key))
                    Log(key + " down " + Input.GetKeyDown(key) + " up " + Input.GetKeyUp(key));
                bool held = Input.GetKey(key);
                if (held != m_Held[i])
                {
                    m_Held[i] = held;
                    Log(key + " held " + held);
                }
            }
        }

        void OnDestroy()
        {
            Console.WriteLine("Lifecycle: OnDestroy");
        }
    }
}

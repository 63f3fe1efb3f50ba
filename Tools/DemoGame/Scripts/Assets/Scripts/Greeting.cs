using System;
using VezodEngine;

namespace Demo
{
    // Logs the values its fields were stored with in the game's data.
    public class Greeting : MonoBehaviour
    {
        public string message = "(not stored)";
        public int times;

        void Awake()
        {
            Console.WriteLine("Greeting: " + message + " x" + times);
        }
    }
}

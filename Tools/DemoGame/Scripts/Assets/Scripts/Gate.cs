using System;
using VezodEngine;

namespace Demo
{
    // A trigger zone the crate falls through: logs who enters and leaves it.
    public class Gate : MonoBehaviour
    {
        void OnTriggerEnter(Collider other)
        {
            Console.WriteLine("Demo: " + other.name + " entered the gate");
        }

        void OnTriggerExit(Collider other)
        {
            Console.WriteLine("Demo: " + other.name + " left the gate");
        }
    }
}

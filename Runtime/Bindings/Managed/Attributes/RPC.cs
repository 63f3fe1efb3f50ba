using System;

namespace VezodEngine
{
    // Marks a script method that other peers may call by name through a network
    // view; no other method of a script can be called that way.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
    }
}

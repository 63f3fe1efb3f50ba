using System;

namespace VezodEngine
{
    // A game object holds at most one component of the class (or of classes derived from it).
    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public sealed class DisallowMultipleComponent : Attribute
    {
    }
}

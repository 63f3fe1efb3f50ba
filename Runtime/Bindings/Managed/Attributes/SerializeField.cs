using System;

namespace VezodEngine
{
    // A private field the engine serializes anyway.
    [AttributeUsage(AttributeTargets.Field)]
    public sealed class SerializeField : Attribute
    {
    }
}

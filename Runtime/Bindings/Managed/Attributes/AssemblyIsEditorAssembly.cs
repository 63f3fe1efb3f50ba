using System;

namespace VezodEngine
{
    // Marks an assembly whose classes belong to the editor and never run in the player.
    [AttributeUsage(AttributeTargets.Assembly | AttributeTargets.Class)]
    public sealed class AssemblyIsEditorAssembly : Attribute
    {
    }
}

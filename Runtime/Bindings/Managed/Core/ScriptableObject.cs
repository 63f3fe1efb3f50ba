using System;

namespace VezodEngine
{
    // The base of scripts that live as assets rather than on game objects. One made
    // with new still gets its native object, after a warning to use CreateInstance.
    public partial class ScriptableObject : Object
    {
        public ScriptableObject()
        {
            Internal_CreateScriptableObject(this);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstanceFromType(typeof(T));
        }

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }
    }
}

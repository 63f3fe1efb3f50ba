using System;
using System.Collections.Generic;

namespace VezodEngine
{
    // What the engine asks about a script class's attributes.
    static class AttributeHelperEngine
    {
        // The topmost class below MonoBehaviour that forbids a second instance on
        // one game object, or null.
        static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Type result = null;
            for (Type current = type; current != null && current != typeof(MonoBehaviour); current = current.BaseType)
            {
                if (Attribute.IsDefined(current, typeof(DisallowMultipleComponent), false))
                    result = current;
            }
            return result;
        }

        // Every type a RequireComponent attribute of the class or its bases names,
        // or null when there are none.
        static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> required = null;
            for (Type current = klass; current != null && current != typeof(MonoBehaviour); current = current.BaseType)
            {
                object[] attributes = current.GetCustomAttributes(typeof(RequireComponent), false);
                foreach (RequireComponent attribute in attributes)
                {
                    if (required == null)
                        required = new List<Type>();
                    required.Add(attribute.m_Type0);
                    required.Add(attribute.m_Type1);
                    required.Add(attribute.m_Type2);
                }
            }
            return required != null ? required.ToArray() : null;
        }

        // A class that derives from a class of an editor assembly cannot run in the player.
        static bool CheckIsEditorScript(Type klass)
        {
            for (Type current = klass; current != null && current != typeof(MonoBehaviour); current = current.BaseType)
            {
                if (Attribute.IsDefined(current.Assembly, typeof(AssemblyIsEditorAssembly)))
                    return true;
            }
            return false;
        }
    }
}

using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VezodEngine
{
    // Everything attached to a game object: its game object, the queries for the
    // other components of it (and of its children or parents), and messages to
    // the scripts there.
    public partial class Component : Object
    {
        public extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Component GetComponent(Type type)
        {
            return Internal_GetComponent(type) as Component;
        }

        // Interfaces are allowed: the result is whatever component implements it.
        public T GetComponent<T>()
        {
            return (T)(object)Internal_GetComponent(typeof(T));
        }

        public Component[] GetComponents(Type type)
        {
            return (Component[])Internal_GetComponents(type, null, false, false, 0);
        }

        public void GetComponents<T>(List<T> results)
        {
            Internal_GetComponents(typeof(T), results, false, false, 0);
        }

        public Component GetComponentInChildren(Type type, bool includeInactive = false)
        {
            Component[] found = (Component[])Internal_GetComponents(type, null, true, includeInactive, 0);
            return found != null && found.Length > 0 ? found[0] : null;
        }

        public Component[] GetComponentsInParent(Type type, bool includeInactive = false)
        {
            return (Component[])Internal_GetComponents(type, null, true, includeInactive, 1);
        }

        public void SendMessage(string methodName, object value = null)
        {
            Internal_Message(methodName, value, 0);
        }

        public void BroadcastMessage(string methodName, object value = null)
        {
            Internal_Message(methodName, value, 1);
        }

        public void SendMessageUpwards(string methodName, object value = null)
        {
            Internal_Message(methodName, value, 2);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern object Internal_GetComponent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern object Internal_GetComponents(Type type, object resultList, bool recursive, bool includeInactive, int direction);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Message(string methodName, object value, int kind);
    }
}

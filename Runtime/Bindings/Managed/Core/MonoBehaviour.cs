using System.Collections;
using System.Runtime.CompilerServices;

namespace VezodEngine
{
    // The base of every script component: its coroutines and its delayed calls
    // of its own methods by name.
    public partial class MonoBehaviour : Behaviour
    {
        public void Invoke(string methodName, float time)
        {
            Internal_Invoke(methodName, time, 0.0f);
        }

        // A rate of 0 calls once; a rate of at most 0.00001 is refused.
        public void InvokeRepeating(string methodName, float time, float repeatRate)
        {
            Internal_Invoke(methodName, time, repeatRate);
        }

        public void CancelInvoke()
        {
            Internal_CancelInvoke(null);
        }

        public void CancelInvoke(string methodName)
        {
            Internal_CancelInvoke(methodName ?? "");
        }

        public bool IsInvoking()
        {
            return Internal_IsInvoking(null);
        }

        public bool IsInvoking(string methodName)
        {
            return Internal_IsInvoking(methodName ?? "");
        }

        public Coroutine StartCoroutine(IEnumerator routine)
        {
            return Internal_StartCoroutine(routine);
        }

        public Coroutine StartCoroutine(string methodName)
        {
            return Internal_StartCoroutineByName(methodName, null);
        }

        public Coroutine StartCoroutine(string methodName, object value)
        {
            return Internal_StartCoroutineByName(methodName, value);
        }

        public void StopCoroutine(IEnumerator routine)
        {
            Internal_StopCoroutineEnumerator(routine);
        }

        public void StopCoroutine(Coroutine routine)
        {
            Internal_StopCoroutine(routine);
        }

        public void StopCoroutine(string methodName)
        {
            Internal_StopCoroutineByName(methodName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAllCoroutines();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Invoke(string methodName, float time, float repeatRate);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_CancelInvoke(string methodName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsInvoking(string methodName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Coroutine Internal_StartCoroutine(IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Coroutine Internal_StartCoroutineByName(string methodName, object value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_StopCoroutineEnumerator(IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_StopCoroutine(Coroutine routine);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_StopCoroutineByName(string methodName);
    }
}

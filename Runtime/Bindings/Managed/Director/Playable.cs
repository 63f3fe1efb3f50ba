using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VezodEngine.Experimental.Director
{
    public enum PlayState
    {
        Paused = 0,
        Playing = 1
    }

    // What the engine tells a playable about the frame: the engine fills it
    // field by field, so the layout (24 bytes, packed on 4) is fixed.
    [StructLayout(LayoutKind.Sequential, Pack = 4)]
    public struct FrameData
    {
        internal uint m_FrameID;
        internal double m_Time;
        internal double m_LastTime;
        internal float m_TimeScale;

        public int frameId { get { return (int)m_FrameID; } }
        public double time { get { return m_Time; } }
        public double lastTime { get { return m_LastTime; } }
        public float deltaTime { get { return (float)(m_Time - m_LastTime); } }
        public float timeScale { get { return m_TimeScale; } }
    }

    // A node of a playable graph. m_Ptr is the engine's node; it is cleared
    // when the node is released (scripts then meet "GetRef"). Derive from it
    // and override the four frame methods to take part in a graph.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Playable : IDisposable
    {
        internal IntPtr m_Ptr;
        internal int m_UniqueId;

        public Playable()
        {
            m_Ptr = IntPtr.Zero;
            m_UniqueId = GenerateUniqueId();
            InstantiateEnginePlayable();
        }

        // For the engine's own playable classes, which make their node
        // themselves: false leaves the field empty for them.
        internal Playable(bool callCPPConstructor)
        {
            m_Ptr = IntPtr.Zero;
            m_UniqueId = GenerateUniqueId();
            if (callCPPConstructor)
                InstantiateEnginePlayable();
        }

        public void Dispose()
        {
            ReleaseEnginePlayable();
        }

        public virtual void PrepareFrame(FrameData info)
        {
        }

        public virtual void ProcessFrame(FrameData info, object playerData)
        {
        }

        public virtual void OnSetTime(float localTime)
        {
        }

        public virtual void OnSetPlayState(PlayState newState)
        {
        }

        public int GetUniqueID()
        {
            return GetUniqueIDInternal();
        }

        public float GetInputWeight(int inputIndex)
        {
            return GetInputWeightInternal(inputIndex);
        }

        public bool SetInputWeight(int inputIndex, float weight)
        {
            return SetInputWeightInternal(inputIndex, weight);
        }

        public static bool Connect(Playable source, Playable target)
        {
            return Connect(source, target, -1, -1);
        }

        public static bool Connect(Playable source, Playable target, int sourceOutputPort, int targetInputPort)
        {
            return ConnectInternal(source, target, sourceOutputPort, targetInputPort);
        }

        public static void Disconnect(Playable target, int inputPort)
        {
            DisconnectInternal(target, inputPort);
        }

        public void GetInputs(List<Playable> inputList)
        {
            GetInputsInternal(inputList);
        }

        public void GetOutputs(List<Playable> outputList)
        {
            GetOutputsInternal(outputList);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int GetUniqueIDInternal();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReleaseEnginePlayable();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InstantiateEnginePlayable();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int GenerateUniqueId();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool SetInputWeightInternal(int inputIndex, float weight);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern float GetInputWeightInternal(int inputIndex);

        public extern double time
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern PlayState state
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool ConnectInternal(Playable source, Playable target, int sourceOutputPort, int targetInputPort);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DisconnectInternal(Playable target, int inputPort);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Playable GetInput(int inputPort);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Playable[] GetInputs();

        public extern int inputCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int outputCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearInputs();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Playable GetOutput(int outputPort);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Playable[] GetOutputs();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetInputsInternal(object list);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetOutputsInternal(object list);
    }
}

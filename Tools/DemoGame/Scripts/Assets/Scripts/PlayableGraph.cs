using System;
using System.Collections.Generic;
using VezodEngine;
using VezodEngine.Experimental.Director;

namespace Demo
{
    // A script playable that says what the graph tells it.
    public class DemoPlayable : Playable
    {
        public string label;

        public override void PrepareFrame(FrameData info)
        {
            Console.WriteLine("Demo: playable " + label + " prepares frame " + info.frameId);
        }

        public override void OnSetTime(float localTime)
        {
            Console.WriteLine("Demo: playable " + label + " is set to time " + localTime.ToString("F2"));
        }

        public override void OnSetPlayState(PlayState newState)
        {
            Console.WriteLine("Demo: playable " + label + " is set to " + newState);
        }
    }

    // Builds a graph of three script playables: the root takes the other two
    // with weights 0.75 and 0.25; time and play state set on the root travel
    // down through the overrides. Releasing the root leaves its managed object
    // without an engine node, which scripts then meet as "GetRef".
    public class PlayableGraph : MonoBehaviour
    {
        void Start()
        {
            DemoPlayable root = new DemoPlayable { label = "root" };
            DemoPlayable left = new DemoPlayable { label = "left" };
            DemoPlayable right = new DemoPlayable { label = "right" };
            bool connected = Playable.Connect(left, root) && Playable.Connect(right, root);
            root.SetInputWeight(0, 0.75f);
            root.SetInputWeight(1, 0.25f);
            Console.WriteLine("Demo: the playable graph is connected (" + connected + "): the root has " + root.inputCount + " inputs of weights " +
                              root.GetInputWeight(0).ToString("F2") + " and " + root.GetInputWeight(1).ToString("F2") + ", each input " +
                              left.outputCount + " output");
            root.time = 1.5;
            root.state = PlayState.Paused;
            Console.WriteLine("Demo: the playables' unique IDs are " + root.GetUniqueID() + ", " + left.GetUniqueID() + ", " + right.GetUniqueID());
            List<Playable> inputs = new List<Playable>();
            root.GetInputs(inputs);
            Console.WriteLine("Demo: the root's inputs are " + ((DemoPlayable)inputs[0]).label + " and " + ((DemoPlayable)inputs[1]).label);
            root.Dispose();
            try
            {
                Console.WriteLine("Demo: the released root still has ID " + root.GetUniqueID());
            }
            catch (NullReferenceException e)
            {
                Console.WriteLine("Demo: the released root raises the expected " + e.GetType().Name + " \"" + e.Message + "\"");
            }
            left.Dispose();
            right.Dispose();
        }
    }
}

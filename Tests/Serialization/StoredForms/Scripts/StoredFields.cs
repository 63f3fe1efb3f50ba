using System.Collections.Generic;
using VezodEngine;

// A script whose stored fields come in every family a scene's scripts use: the
// stored-form tests lay them out by hand after the component's own fields.
namespace StoredForms
{
    public enum Mood { Calm, Eager, Wary }

    public class Walker : MonoBehaviour
    {
        public int steps;
        public float speed;
        public bool running;
        public string label;
        public Vector3 offset;
        public Mood mood;
        public List<int> waypoints;
        public byte[] code;
        public GameObject target;
        public Color tint;
        // Neither stored: not public and not marked, and static.
        int hidden;
        public static int shared;

        public int Hidden() { return hidden + shared; }
    }
}

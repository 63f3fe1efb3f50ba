using VezodEngine;

namespace BindingProbes
{
    // Fields an Animator's curves drive: a float, a bool, one component of a
    // vector, an engine object reference; a field the serializer skips, which
    // no curve can reach. It counts the calls that tell it animation wrote it.
    public class Animated : MonoBehaviour
    {
        public float speed;
        public bool glowing;
        public Vector3 offset;
        public Transform target;
        [System.NonSerialized] public float hidden;
        public int applied;

        void OnDidApplyAnimationProperties()
        {
            applied++;
        }
    }

    // The same fields behind others, so that each lies elsewhere in the
    // instance than in Animated.
    public class AnimatedLater : MonoBehaviour
    {
        public double before;
        public string label;
        public float speed;
        public bool glowing;
    }
}

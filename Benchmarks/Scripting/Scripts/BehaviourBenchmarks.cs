using System.Collections;
using VezodEngine;

namespace Bench
{
    public class Counter : MonoBehaviour
    {
        public int count;
        void Update() { ++count; }
        void Ping() { ++count; }
    }

    public class Stepper : MonoBehaviour
    {
        public int steps;

        public IEnumerator Forever()
        {
            while (true)
            {
                ++steps;
                yield return null;
            }
        }
    }
}

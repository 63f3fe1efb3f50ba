// One of the script assemblies a reload loads; the classes give the runtime
// something to read, as a game's scripts would.
namespace Bench
{
    public class ScriptA : VezodEngine.MonoBehaviour
    {
        public int health = 10;
        public float speed = 2.5f;
        public string label = "a";

        public void Update()
        {
            health += 1;
        }
    }

    public class ScriptB : VezodEngine.MonoBehaviour
    {
        public VezodEngine.Vector3 position;
        public int[] values = new int[4];
    }

    public struct Data
    {
        public int x;
        public float y;
    }

    public static class Helpers
    {
        public static int Twice(int value)
        {
            return value * 2;
        }
    }
}

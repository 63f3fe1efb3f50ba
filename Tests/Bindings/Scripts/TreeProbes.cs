using VezodEngine;

namespace BindingProbes
{
    // A tree's "data" property and whether it has tree wind, from a script.
    public static partial class Calls
    {
        public static string TreeCalls(object target, object other)
        {
            Tree tree = (Tree)target;
            MonoBehaviour behaviour = ((GameObject)other).GetComponent<Probe>();
            string text = (tree.data == null) + " " + (behaviour != null);
            tree.data = behaviour;
            text += " " + (tree.data == null);
            tree.data = null;
            return text + " " + (tree.data == null) + " " + tree.hasSpeedTreeWind;
        }

        public static string TreeHasWind(object target, object unused)
        {
            return ((Tree)target).hasSpeedTreeWind.ToString();
        }

        public static string DestroyedTree(object target, object unused)
        {
            Tree tree = (Tree)target;
            return Outcome(() => { object data = tree.data; }) + " " + Outcome(() => tree.data = null) + " "
                + Outcome(() => { bool wind = tree.hasSpeedTreeWind; });
        }
    }
}

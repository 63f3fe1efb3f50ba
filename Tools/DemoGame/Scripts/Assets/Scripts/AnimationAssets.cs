using System;
using VezodEngine;

namespace Demo
{
    // Loads the controller assets and the avatars from the resource catalogue
    // by path and type, and says what came back: the engine objects' own
    // classes and names, and how many of each kind the catalogue holds.
    public class AnimationAssets : MonoBehaviour
    {
        void Start()
        {
            Say("Controllers/Locomotion", typeof(RuntimeAnimatorController));
            Say("Controllers/Fast", typeof(RuntimeAnimatorController));
            Say("Avatars/Hero", typeof(Avatar));
            Say("Avatars/Machine", typeof(Avatar));
            Say("Avatars/Hero", typeof(RuntimeAnimatorController), "the path holds an avatar");
            int controllers = Resources.LoadAll("Controllers", typeof(RuntimeAnimatorController)).Length;
            int overrides = Resources.LoadAll("Controllers", typeof(AnimatorOverrideController)).Length;
            int avatars = Resources.LoadAll("Avatars", typeof(Avatar)).Length;
            Console.WriteLine("Demo: the catalogue holds " + controllers + " controllers (" + overrides + " override) and " + avatars + " avatars");
        }

        // Why a load that finds nothing is meant to, when it is.
        static void Say(string path, Type type, string whyMissing = null)
        {
            VezodEngine.Object asset = Resources.Load(path, type);
            string missing = "not found" + (whyMissing != null ? ", as expected: " + whyMissing : "");
            Console.WriteLine("Demo: " + path + " as " + type.Name + " is " +
                              (asset == null ? missing : "the " + asset.GetType().Name + " '" + asset.name + "'"));
        }
    }
}

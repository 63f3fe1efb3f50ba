using VezodEngine;

namespace BindingProbes
{
    // The environment update a script asks for after changing the sky.
    public static partial class Calls
    {
        public static string UpdateEnvironment(object unused, object unused2)
        {
            DynamicGI.UpdateEnvironment();
            return "updated";
        }
    }
}

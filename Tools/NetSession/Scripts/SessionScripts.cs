using System.Collections.Generic;
using VezodEngine;

namespace SessionScripts
{
    // Takes the colour a remote call brings and remembers who sent it.
    public class Painter : MonoBehaviour
    {
        public static Dictionary<string, string> s_Colours = new Dictionary<string, string>();

        [RPC]
        void Paint(float r, float g, float b, NetworkMessageInfo info)
        {
            s_Colours[name] = r.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture) + "," +
                              g.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture) + "," +
                              b.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture) + " from player " + info.sender;
        }
    }

    public static class Calls
    {
        public static void Paint(NetworkView view, float r, float g, float b)
        {
            view.RPC("Paint", RPCMode.All, r, g, b);
        }

        // The colour the named object's painter took, or "none".
        public static string Colour(string name)
        {
            string colour;
            return Painter.s_Colours.TryGetValue(name, out colour) ? colour : "none";
        }
    }
}

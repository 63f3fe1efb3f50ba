using System.Globalization;
using VezodEngine;

namespace Demo
{
    // Logs the settings of the wind zone beside it once, at start.
    public class WindWatcher : MonoBehaviour
    {
        void Start()
        {
            WindZone zone = GetComponent<WindZone>();
            CultureInfo c = CultureInfo.InvariantCulture;
            System.Console.WriteLine("Demo: the wind zone blows " + zone.mode + ", radius " + zone.radius.ToString(c) + ", strength "
                + zone.windMain.ToString(c) + ", turbulence " + zone.windTurbulence.ToString(c));
        }
    }
}

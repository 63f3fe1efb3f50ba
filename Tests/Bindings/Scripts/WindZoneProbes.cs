using VezodEngine;

namespace BindingProbes
{
    // A wind zone's settings set and read back from a script.
    public static partial class Calls
    {
        public static string WindZoneCalls(object target, object unused)
        {
            WindZone zone = (WindZone)target;
            string before = zone.mode + " " + zone.radius + " " + zone.windMain + " " + zone.windTurbulence + " "
                + zone.windPulseMagnitude + " " + zone.windPulseFrequency;
            zone.mode = WindZoneMode.Spherical;
            zone.radius = -3f;
            zone.windMain = 2.5f;
            zone.windTurbulence = 0.25f;
            zone.windPulseMagnitude = float.NaN;
            zone.windPulseFrequency = 4f;
            return before + " | " + zone.mode + " " + zone.radius + " " + zone.windMain + " " + zone.windTurbulence + " "
                + float.IsNaN(zone.windPulseMagnitude) + " " + zone.windPulseFrequency;
        }

        public static string DestroyedWindZone(object target, object unused)
        {
            WindZone zone = (WindZone)target;
            try
            {
                zone.windMain = 1f;
                return "no exception";
            }
            catch (System.NullReferenceException)
            {
                return "null reference";
            }
        }
    }
}

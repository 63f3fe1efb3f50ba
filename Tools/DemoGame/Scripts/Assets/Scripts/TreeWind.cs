using System.Globalization;
using VezodEngine;

namespace Demo
{
    // On the trees' own camera, which stays off: in frame 3 it renders once,
    // and the trees it sees fill their renderers' blocks with wind just before
    // they are drawn. It then logs the wind zone's strength, the zone-wind
    // tree's "_Wind" and the wind-asset tree's "_WindEnabled".
    public class TreeWind : MonoBehaviour
    {
        const int kRenderFrame = 3;
        bool m_Logged;

        void Update()
        {
            if (m_Logged || Time.frameCount < kRenderFrame)
                return;
            m_Logged = true;
            GetComponent<Camera>().Render();
            CultureInfo c = CultureInfo.InvariantCulture;
            WindZone zone = GameObject.Find("Wind").GetComponent<WindZone>();
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            GameObject.Find("ZoneTree").GetComponent<Renderer>().GetPropertyBlock(block);
            Vector4 wind = block.GetVector("_Wind");
            GameObject.Find("AssetTree").GetComponent<Renderer>().GetPropertyBlock(block);
            float enabled = block.GetFloat("_WindEnabled");
            System.Console.WriteLine("Demo: in the wind zone of strength " + zone.windMain.ToString(c) + " the zone-wind tree's _Wind is ("
                + wind.x.ToString("0.00", c) + ", " + wind.y.ToString("0.00", c) + ", " + wind.z.ToString("0.00", c) + ", "
                + wind.w.ToString("0.00", c) + ") and the wind-asset tree's _WindEnabled " + enabled.ToString(c));
        }
    }
}

using System;
using System.Globalization;
using VezodEngine;
using VezodEngine.VR;

namespace BindingProbes
{
    // The VR classes as a script reads and sets them: what they answer, what a
    // setter leaves behind, and the tracked nodes.
    public static partial class Calls
    {
        static string VRState()
        {
            return "enabled=" + VRSettings.enabled + " view=" + VRSettings.showDeviceView + " scale="
                   + VRSettings.renderScale.ToString("0.00", CultureInfo.InvariantCulture) + " device=" + VRSettings.loadedDevice
                   + " present=" + VRDevice.isPresent + " family=" + VRDevice.family + " model='" + VRDevice.model + "' native="
                   + (VRDevice.GetNativePtr() == IntPtr.Zero ? "null" : "set");
        }

        static string NodeText(VRNode node)
        {
            Vector3 position;
            Quaternion rotation;
            InputTracking.GetLocalPosition(node, out position);
            InputTracking.GetLocalRotation(node, out rotation);
            return string.Format(CultureInfo.InvariantCulture, "{0}=({1:0.000},{2:0.000},{3:0.000})/({4:0.000},{5:0.000},{6:0.000},{7:0.000})", node,
                                 position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w);
        }

        // steps: "state", "set" (enabled off, mirror off, scale 0.5, device None),
        // "nodes" (the four nodes after a recentre).
        public static string VRCalls(object steps, object unused)
        {
            string log = "";
            foreach (string step in ((string)steps).Split(' '))
            {
                switch (step)
                {
                    case "state": log += VRState() + ";"; break;
                    case "set":
                        VRSettings.enabled = false;
                        VRSettings.showDeviceView = false;
                        VRSettings.renderScale = 0.5f;
                        VRSettings.loadedDevice = VRDeviceType.None;
                        log += "set;";
                        break;
                    case "nodes":
                        InputTracking.Recenter();
                        foreach (VRNode node in new VRNode[] { VRNode.LeftEye, VRNode.RightEye, VRNode.CenterEye, VRNode.Head })
                            log += NodeText(node) + ";";
                        break;
                    default: return "unknown step " + step;
                }
            }
            return log;
        }
    }
}

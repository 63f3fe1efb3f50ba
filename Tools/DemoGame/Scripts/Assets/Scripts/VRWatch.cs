using System;
using VezodEngine;
using VezodEngine.VR;

namespace Demo
{
    // Watches the VR device the player loaded: started with -vrmode oculus and
    // the headset plug-in in the bundle, it logs the device once it is present
    // and, on the first frame the headset tracks both eyes, how far apart the
    // eyes are. Without a headset it logs nothing, so the shipped run's log
    // stays as it is.
    public class VRWatch : MonoBehaviour
    {
        bool m_Done;

        void Update()
        {
            if (m_Done || VRSettings.loadedDevice != VRDeviceType.Oculus || !VRDevice.isPresent)
                return;
            Vector3 left, right;
            InputTracking.GetLocalPosition(VRNode.LeftEye, out left);
            InputTracking.GetLocalPosition(VRNode.RightEye, out right);
            float separation = Vector3.Distance(left, right);
            // The first frames may come before the headset's first pose.
            if (separation <= 0f && Time.frameCount < 10)
                return;
            m_Done = true;
            Console.WriteLine("Demo: VR device " + VRDevice.family + " " + VRDevice.model + ", eye separation "
                              + separation.ToString("0.000", System.Globalization.CultureInfo.InvariantCulture) + " m");
        }
    }
}

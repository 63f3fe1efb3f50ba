using VezodEngine;

namespace Bench
{
    // Camera.WorldToScreenPoint and Light.intensity called from a script, many
    // times per runtime invoke.
    public static class CameraLight
    {
        public static void WorldToScreenCalls(Camera camera, int count)
        {
            Vector3 point = new Vector3(0.5f, 1.5f, 10f);
            float sum = 0f;
            for (int i = 0; i < count; ++i)
            {
                point.x = i * 0.001f;
                sum += camera.WorldToScreenPoint(point).x;
            }
            if (sum == 12345f)
                Debug.Log("unlikely");
        }

        public static void IntensityCalls(Light light, int count)
        {
            for (int i = 0; i < count; ++i)
                light.intensity = (i & 7) * 0.5f;
        }
    }
}

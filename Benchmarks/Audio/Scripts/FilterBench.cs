using VezodEngine;

namespace Bench
{
    // A script filter that halves its block.
    public class Halve : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] *= 0.5f;
        }
    }
}

using System.Collections;
using VezodEngine;

namespace Game
{
    public abstract class AbstractBehaviour : MonoBehaviour {}
    public class GenericBehaviour<T> : MonoBehaviour {}
    public class PlainScriptable : ScriptableObject {}
    public class NotAScript {}

    public class EventSignatures : MonoBehaviour
    {
        void Update() {}
    }

    // Every build-time refusal of the event and message slots, once each (only
    // one test builds its cache).
    public class BadSignatures : MonoBehaviour
    {
        IEnumerator Update() { yield return null; }
        void OnRenderImage(RenderTexture source) {}
        void OnAudioFilterRead(int[] data, int channels) {}
        void OnBecameVisible(int unexpected) {}
        void OnPreCull(int first, int second) {}
        void OnApplicationFocus(string focus) {}
    }

    // Its cache is held by nobody but the threads of one test.
    public class RacedCache : MonoBehaviour
    {
        void Update() {}
    }

    // Events with the signatures the engine accepts and one it refuses (only
    // one test builds its cache, so the error is logged there).
    public class WrongAwake : MonoBehaviour
    {
        void Update() {}
        void Awake(int wrong) {}
        IEnumerator Start() { yield return null; }
        void OnEnable() {}
        void OnAudioFilterRead(float[] data, int channels) {}
    }
}

namespace Game
{
    public interface IQueried {}
    public class QueriedBase : MonoBehaviour {}
    public class Queried : QueriedBase, IQueried {}
}

namespace Game
{
    public class Outer
    {
        public class Inner : MonoBehaviour {}
    }
}

public class GlobalOuter
{
    public class GlobalInner : MonoBehaviour {}
}

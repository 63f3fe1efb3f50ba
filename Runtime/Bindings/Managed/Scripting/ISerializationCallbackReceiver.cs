namespace VezodEngine
{
    // Scripts that implement it hear before their fields are written and after they were read.
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }
}

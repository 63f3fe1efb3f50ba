namespace VezodEngine
{
    // The engine's entry points for mouse messages to scripts (OnMouseDown and the
    // rest). Finding the object under the mouse needs the input and camera
    // bindings, which are not part of this assembly yet; until they are, there is
    // nothing the mouse can hit and these send nothing.
    static partial class SendMouseEvents
    {
        static void SetMouseMoved()
        {
        }

        static void DoSendMouseEvents(int skipRTCameras)
        {
        }
    }
}

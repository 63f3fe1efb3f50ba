namespace VezodEngine
{
    // The engine's entry points for mouse messages to scripts (OnMouseDown and the
    // rest). Finding the object under the mouse needs the input and camera
    // bindings, which are not part of this assembly yet; until they are, there is
    // nothing the mouse can hit and the dispatch sends nothing. The GUI reports
    // every mouse move so that the next dispatch knows to look again.
    static partial class SendMouseEvents
    {
        static bool s_MouseMoved;

        static void SetMouseMoved()
        {
            s_MouseMoved = true;
        }

        static void DoSendMouseEvents(int skipRTCameras)
        {
            if (!s_MouseMoved)
                return;
            s_MouseMoved = false;
        }
    }
}

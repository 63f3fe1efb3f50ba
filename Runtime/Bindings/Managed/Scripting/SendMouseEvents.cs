namespace VezodEngine
{
    // The engine's entry points for mouse messages to scripts: once a frame the
    // element of the legacy GUI under the mouse (the topmost of the cameras'
    // GUI layers, the last camera drawn winning) gets OnMouseEnter, OnMouseOver
    // and OnMouseExit as the mouse comes, stays and goes, and the left button's
    // OnMouseDown, OnMouseDrag, OnMouseUp and OnMouseUpAsButton. Every dispatch
    // looks again, since elements move under a still mouse too, so the moves
    // the GUI reports need no record.
    static partial class SendMouseEvents
    {
        static GameObject s_LastHit;
        static GameObject s_MouseDownHit;
        static Camera[] s_Cameras;

        static void SetMouseMoved()
        {
        }

        static GameObject HitUnderMouse(Vector3 mouse, int skipRTCameras)
        {
            int count = Camera.allCamerasCount;
            if (s_Cameras == null || s_Cameras.Length != count)
                s_Cameras = new Camera[count];
            count = Camera.GetAllCameras(s_Cameras);
            GameObject hit = null;
            for (int i = 0; i < count; ++i)
            {
                Camera camera = s_Cameras[i];
                if (camera == null || (skipRTCameras != 0 && camera.targetTexture != null))
                    continue;
                Rect r = camera.pixelRect;
                if (mouse.x < r.x || mouse.x >= r.x + r.width || mouse.y < r.y || mouse.y >= r.y + r.height)
                    continue;
                GUILayer layer = camera.GetComponent<GUILayer>();
                if (layer == null)
                    continue;
                GUIElement element = layer.HitTest(mouse);
                if (element != null)
                    hit = element.gameObject;
            }
            return hit;
        }

        static void Send(GameObject target, string message)
        {
            if (target != null)
                target.SendMessage(message, null, SendMessageOptions.DontRequireReceiver);
        }

        static void DoSendMouseEvents(int skipRTCameras)
        {
            Vector3 mouse = Input.mousePosition;
            GameObject hit = HitUnderMouse(mouse, skipRTCameras);

            if (Input.GetMouseButtonDown(0))
            {
                s_MouseDownHit = hit;
                Send(hit, "OnMouseDown");
            }
            else if (!Input.GetMouseButton(0))
            {
                if (s_MouseDownHit != null)
                {
                    if (hit == s_MouseDownHit)
                        Send(s_MouseDownHit, "OnMouseUpAsButton");
                    Send(s_MouseDownHit, "OnMouseUp");
                    s_MouseDownHit = null;
                }
            }
            else if (s_MouseDownHit != null)
            {
                Send(s_MouseDownHit, "OnMouseDrag");
            }

            if (hit == s_LastHit)
            {
                Send(hit, "OnMouseOver");
            }
            else
            {
                Send(s_LastHit, "OnMouseExit");
                Send(hit, "OnMouseEnter");
                Send(hit, "OnMouseOver");
            }
            s_LastHit = hit;
        }
    }
}

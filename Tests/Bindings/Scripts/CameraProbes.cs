using System;
using System.Globalization;
using VezodEngine;

namespace BindingProbes
{
    // Cameras driven from a script: the conversions and matrices (compared with
    // GLM by the test), the camera lists and the refused arguments.
    public static partial class Calls
    {
        static string Numbers(params float[] values)
        {
            string[] texts = new string[values.Length];
            for (int i = 0; i < values.Length; ++i)
                texts[i] = values[i].ToString("R", CultureInfo.InvariantCulture);
            return string.Join(" ", texts);
        }

        static string Numbers(Vector3 v)
        {
            return Numbers(v.x, v.y, v.z);
        }

        // The camera set up through its properties, into a 200 x 100 target.
        public static string CameraConversions(object target, object unused)
        {
            Camera camera = (Camera)target;
            camera.targetTexture = new RenderTexture(200, 100, 0);
            camera.fieldOfView = 45f;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 200f;
            Vector3 world = new Vector3(0.5f, 1.5f, 10f);
            Vector3 screen = camera.WorldToScreenPoint(world);
            Ray ray = camera.ScreenPointToRay(new Vector3(50f, 25f, 123f));
            Ray centre = camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 0f));
            Matrix4x4 view = camera.worldToCameraMatrix;
            Matrix4x4 projection = camera.projectionMatrix;
            Matrix4x4 toWorld = camera.cameraToWorldMatrix;
            return Numbers(screen) + " | " + Numbers(camera.WorldToViewportPoint(world)) + " | " + Numbers(camera.ScreenToWorldPoint(screen))
                + " | " + Numbers(camera.ViewportToWorldPoint(new Vector3(0.25f, 0.75f, 7f))) + " | "
                + Numbers(camera.ScreenToViewportPoint(new Vector3(50f, 25f, 3f))) + " | "
                + Numbers(camera.ViewportToScreenPoint(new Vector3(0.25f, 0.75f, 3f))) + " | " + Numbers(ray.origin) + " | "
                + Numbers(ray.direction) + " | " + Numbers(centre.direction) + " | "
                + Numbers(view.m00, view.m02, view.m03, view.m13, view.m22, view.m23) + " | "
                + Numbers(projection.m00, projection.m11, projection.m22, projection.m23, projection.m32) + " | "
                + Numbers(toWorld.m03, toWorld.m13, toWorld.m23) + " | " + Numbers(camera.pixelWidth, camera.pixelHeight, camera.aspect);
        }

        // The frustum planes of the camera of CameraConversions (normal x, y, z
        // and distance each), then those of a null camera.
        public static string CameraFrustumPlanes(object target, object unused)
        {
            Camera camera = (Camera)target;
            camera.targetTexture = new RenderTexture(200, 100, 0);
            camera.fieldOfView = 45f;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 200f;
            Plane[] planes = GeometryUtility.CalculateFrustumPlanes(camera);
            string text = planes.Length.ToString(CultureInfo.InvariantCulture);
            foreach (Plane plane in planes)
                text += " | " + Numbers(plane.normal) + " " + Numbers(plane.distance);
            return text + " | " + CameraOutcome(() => GeometryUtility.CalculateFrustumPlanes((Camera)null).Length.ToString());
        }

        // A projection set by script, the oblique near plane, then reset.
        public static string CameraMatrices(object target, object unused)
        {
            Camera camera = (Camera)target;
            Matrix4x4 oblique = camera.CalculateObliqueMatrix(new Vector4(0f, 0.6f, -0.8f, -2f));
            Matrix4x4 before = camera.projectionMatrix;
            Matrix4x4 custom = new Matrix4x4();
            custom.m00 = 3f;
            custom.m11 = 1f;
            custom.m22 = 1f;
            custom.m33 = 1f;
            camera.projectionMatrix = custom;
            float set = camera.projectionMatrix.m00;
            camera.ResetProjectionMatrix();
            return Numbers(oblique.m20, oblique.m21, oblique.m22, oblique.m23, before.m22) + " | " + Numbers(set, camera.projectionMatrix.m00);
        }

        static string CameraOutcome(Func<string> action)
        {
            try
            {
                return action();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        public static string CameraArguments(object target, object unused)
        {
            Camera camera = (Camera)target;
            string text = CameraOutcome(() => { camera.layerCullDistances = new float[31]; return "set"; }) + " ; "
                + CameraOutcome(() => { camera.layerCullDistances = new float[33]; return "set"; }) + " ; "
                + CameraOutcome(() => { camera.layerCullDistances = null; return "set"; }) + " ; ";
            float[] distances = new float[32];
            distances[3] = 25f;
            camera.layerCullDistances = distances;
            float[] read = camera.layerCullDistances;
            read[3] = 1f;
            text += camera.layerCullDistances.Length + " " + camera.layerCullDistances[3] + " ; ";
            text += CameraOutcome(() => Camera.GetAllCameras(new Camera[0]).ToString()) + " ; ";
            Camera[] all = new Camera[Camera.allCamerasCount + 2];
            int written = Camera.GetAllCameras(all);
            text += (Array.IndexOf(all, camera) >= 0) + " " + (all[written] == null && all[written + 1] == null) + " "
                + (written == Camera.allCameras.Length) + " ; ";
            camera.CopyFrom(null);
            camera.SetTargetBuffers(new RenderBuffer[9], new RenderBuffer());
            camera.SetTargetBuffers(new RenderBuffer[0], new RenderBuffer());
            text += CameraOutcome(() => { camera.SetTargetBuffers(new RenderBuffer(), new RenderBuffer()); return "set"; }) + " ; ";
            text += camera.RenderToCubemap((Cubemap)null) + " " + camera.IsFiltered(null) + " " + Camera.PreviewCullingLayer + " ; ";
            text += (camera.RaycastTry(new Ray(Vector3.zero, Vector3.forward), 0f, -1, QueryTriggerInteraction.UseGlobal) == null) + " "
                + (camera.RaycastTry(new Ray(Vector3.zero, Vector3.zero), 10f, -1, QueryTriggerInteraction.UseGlobal) == null) + " "
                + (camera.RaycastTry2D(new Ray(Vector3.zero, Vector3.forward), 10f, -1) == null) + " ; ";
            // The wish is stored; whether HDR is really used is what reads back.
            camera.hdr = true;
            string[] warnings = camera.GetHDRWarnings();
            text += camera.hdr + " " + (warnings.Length > 0 && warnings[0].Length > 0);
            return text;
        }

        // A camera whose component is gone.
        public static string DestroyedCamera(object target, object unused)
        {
            Camera camera = (Camera)target;
            string text = CameraOutcome(() => camera.fieldOfView.ToString()) + " ; "
                + CameraOutcome(() => (camera.RaycastTry(new Ray(Vector3.zero, Vector3.forward), 0f, -1, QueryTriggerInteraction.UseGlobal) == null).ToString()) + " ; "
                + CameraOutcome(() => { Camera.SetupCurrent(camera); return "reset"; }) + " ; "
                + CameraOutcome(() => { camera.CopyFrom(null); return "logged"; });
            return text;
        }
    }
}

namespace BindingProbes
{
    public static partial class Calls
    {
        static string Struck(Camera camera)
        {
            GameObject hit = camera.RaycastTry(new Ray(Vector3.zero, new Vector3(0f, 0f, 3f)), 100f, 0, QueryTriggerInteraction.UseGlobal);
            return hit == null ? "none" : hit.name;
        }

        // The mouse ray of a camera at the origin looking down +Z, at a box on
        // layer 5 behind one on layer 2 ("Ignore Raycast").
        public static string CameraMouseRays(object target, object unused)
        {
            Camera camera = (Camera)target;
            string text = Struck(camera) + " " + (camera.RaycastTry(new Ray(Vector3.zero, Vector3.forward), 4f, -1, QueryTriggerInteraction.UseGlobal) == null);
            camera.eventMask = ~(1 << 5);
            text += " " + Struck(camera);
            camera.eventMask = -1;
            camera.cullingMask = 1 << 5;
            text += " " + Struck(camera);
            camera.cullingMask = 1 << 3;
            text += " " + Struck(camera);
            return text;
        }
    }
}

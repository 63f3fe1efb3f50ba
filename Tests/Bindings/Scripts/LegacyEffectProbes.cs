using VezodEngine;

namespace BindingProbes
{
    // Lens flares, projectors and skyboxes driven from a script.
    public static partial class Calls
    {
        public static string LensFlareCalls(object target, object flareAsset)
        {
            LensFlare lens = (LensFlare)target;
            string text = (lens.flare == null) + " " + lens.brightness + " " + lens.fadeSpeed;
            lens.brightness = 0.25f;
            lens.fadeSpeed = 7f;
            lens.color = new Color(0.5f, 0.25f, 1f, 0.75f);
            lens.flare = (Flare)flareAsset;
            text += " " + lens.brightness + " " + lens.fadeSpeed + " " + lens.color.g + " " + (lens.flare == (Flare)flareAsset);
            lens.flare = null;
            return text + " " + (lens.flare == null);
        }

        public static string ProjectorCalls(object target, object material)
        {
            Projector projector = (Projector)target;
            string text = projector.nearClipPlane + " " + projector.farClipPlane + " " + projector.fieldOfView + " " + projector.aspectRatio
                + " " + projector.orthographic + " " + projector.orthographicSize + " " + projector.ignoreLayers + " " + (projector.material == null);
            // Stored as given: no clamps at this level.
            projector.nearClipPlane = -2f;
            projector.farClipPlane = 0f;
            projector.fieldOfView = 0f;
            projector.aspectRatio = -1.5f;
            projector.orthographic = true;
            projector.orthographicSize = 4f;
            projector.ignoreLayers = -1;
            projector.material = (Material)material;
            text += " | " + projector.nearClipPlane + " " + projector.farClipPlane + " " + projector.fieldOfView + " " + projector.aspectRatio
                + " " + projector.orthographic + " " + projector.orthographicSize + " " + projector.ignoreLayers + " "
                + (projector.material == (Material)material);
            return text;
        }

        public static string SkyboxCalls(object target, object material)
        {
            Skybox skybox = (Skybox)target;
            string text = (skybox.material == null) + " ";
            skybox.material = (Material)material;
            text += (skybox.material == (Material)material) + " ";
            skybox.material = null;
            return text + (skybox.material == null);
        }

        public static string DestroyedEffects(object lens, object projector)
        {
            string text = "";
            try { float b = ((LensFlare)lens).brightness; text += "no exception " + b; }
            catch (System.NullReferenceException) { text += "null reference"; }
            try { ((Projector)projector).farClipPlane = 3f; text += " no exception"; }
            catch (System.NullReferenceException) { text += " null reference"; }
            return text;
        }
    }
}

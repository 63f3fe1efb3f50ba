using System;
using System.Collections.Generic;
using VezodEngine;

namespace BindingProbes
{
    // What scripts do with lines and trails: a line's widths, colours,
    // vertex count and positions and its space; a trail's time, widths and
    // self-destruction; a destroyed receiver.
    public static partial class Calls
    {
        static string LineAttempt(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        public static string LineTrailCalls(object lineObject, object trailObject)
        {
            LineRenderer line = (LineRenderer)lineObject;
            TrailRenderer trail = (TrailRenderer)trailObject;
            var r = new List<string>();
            line.SetWidth(2.0f, 0.5f);
            line.SetColors(new Color(1.0f, 0.5f, -1.0f, 2.0f), new Color(0.0f, 0.0f, 1.0f, 1.0f));
            line.SetVertexCount(3);
            line.SetPosition(2, new Vector3(1, 2, 3));
            line.SetPosition(3, new Vector3(9, 9, 9));
            line.useWorldSpace = false;
            r.Add(line.useWorldSpace.ToString());
            trail.time = 2.5f;
            trail.startWidth = 4.0f;
            trail.endWidth = 0.25f;
            trail.autodestruct = true;
            r.Add(trail.time + "," + trail.startWidth + "," + trail.endWidth + "," + trail.autodestruct);
            LineRenderer gone = new GameObject("Gone line").AddComponent<LineRenderer>();
            VezodEngine.Object.DestroyImmediate(gone.gameObject);
            r.Add(LineAttempt(() => gone.SetVertexCount(2)));
            return string.Join("|", r.ToArray());
        }

        // A billboard asset's size, counts and material, and a renderer's asset.
        public static string BillboardCalls(object rendererObject, object assetObject)
        {
            BillboardRenderer renderer = (BillboardRenderer)rendererObject;
            BillboardAsset asset = (BillboardAsset)assetObject;
            var r = new List<string>();
            asset.width = 2.0f;
            asset.height = 3.0f;
            asset.bottom = -0.5f;
            r.Add(asset.width + "," + asset.height + "," + asset.bottom + "," + asset.imageCount + "," + asset.vertexCount + "," + asset.indexCount);
            r.Add((asset.material != null).ToString());
            asset.material = null;
            r.Add((asset.material == null).ToString());
            renderer.billboard = asset;
            r.Add((renderer.billboard == asset).ToString());
            renderer.billboard = null;
            r.Add((renderer.billboard == null).ToString());
            return string.Join("|", r.ToArray());
        }
    }
}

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

        // A billboard asset's render mesh, then a null or destroyed mesh and
        // a destroyed asset.
        public static string BillboardMeshCalls(object assetObject, object meshObject)
        {
            BillboardAsset asset = (BillboardAsset)assetObject;
            Mesh mesh = (Mesh)meshObject;
            var r = new List<string>();
            r.Add(LineAttempt(() => asset.MakeRenderMesh(mesh, 2.0f, 3.0f, 0.5f)));
            r.Add(LineAttempt(() => asset.MakeRenderMesh(null, 2.0f, 3.0f, 0.5f)));
            r.Add(LineAttempt(() => asset.MakePreviewMesh(null)));
            Mesh goneMesh = new Mesh();
            VezodEngine.Object.DestroyImmediate(goneMesh);
            r.Add(LineAttempt(() => asset.MakeRenderMesh(goneMesh, 1.0f, 1.0f, 0.0f)));
            r.Add(LineAttempt(() => asset.MakePreviewMesh(goneMesh)));
            BillboardAsset gone = (BillboardAsset)VezodEngine.Object.Instantiate(asset);
            VezodEngine.Object.DestroyImmediate(gone);
            r.Add(LineAttempt(() => gone.MakeRenderMesh(mesh, 1.0f, 1.0f, 0.0f)));
            r.Add(LineAttempt(() => gone.MakePreviewMesh(mesh)));
            return string.Join("|", r.ToArray());
        }

        public static string BillboardPreviewCall(object assetObject, object meshObject)
        {
            ((BillboardAsset)assetObject).MakePreviewMesh((Mesh)meshObject);
            return "ok";
        }

        static string BillboardVector(MaterialPropertyBlock block, string name)
        {
            Vector4 v = block.GetVector(Shader.PropertyToID(name));
            return v.x + " " + v.y + " " + v.z + " " + v.w;
        }

        // The properties of one asset seen from a camera; a null block, a
        // null camera, and a destroyed asset, which gives the camera's alone.
        public static string BillboardPropertyCalls(object assetObject, object cameraObject)
        {
            BillboardAsset asset = (BillboardAsset)assetObject;
            Camera camera = (Camera)cameraObject;
            var r = new List<string>();
            var block = new MaterialPropertyBlock();
            asset.MakeMaterialProperties(block, camera);
            r.Add(BillboardVector(block, "_TreeInfo0"));
            r.Add(BillboardVector(block, "_TreeSize0"));
            r.Add(BillboardVector(block, "_ImageTexCoords1"));
            r.Add(BillboardVector(block, "_BillboardTangent"));
            r.Add(block.GetFloat(Shader.PropertyToID("_CameraXZAngle")).ToString());
            r.Add(LineAttempt(() => asset.MakeMaterialProperties(null, camera)));
            r.Add(LineAttempt(() => asset.MakeMaterialProperties(block, null)));
            BillboardAsset gone = (BillboardAsset)VezodEngine.Object.Instantiate(asset);
            VezodEngine.Object.DestroyImmediate(gone);
            r.Add(LineAttempt(() => gone.MakeMaterialProperties(block, camera)));
            r.Add(BillboardVector(block, "_TreeSize0") + "/" + BillboardVector(block, "_BillboardNormal"));
            return string.Join("|", r.ToArray());
        }
    }
}

using System;
using VezodEngine;
using VezodEngine.Rendering;

namespace BindingProbes
{
    // What scripts draw through Graphics and GL.
    public static partial class Calls
    {
        static Material s_GraphicsMaterial;

        public static string GraphicsUseMaterial(Material material, object unused)
        {
            s_GraphicsMaterial = material;
            return "ok";
        }

        public static string GraphicsBlit(Texture source, RenderTexture destination)
        {
            return Outcome(() => Graphics.Blit(source, destination));
        }

        public static string GraphicsBlitWithNulls(Texture source, RenderTexture destination)
        {
            return Outcome(() => Graphics.Blit(source, destination, null, 0)) + " " +
                   Outcome(() => Graphics.BlitMultiTap(source, destination, null, new Vector2[0])) + " " +
                   Outcome(() => Graphics.BlitMultiTap(source, destination, s_GraphicsMaterial, null));
        }

        // Every mode number from 0 to 8: the four accepted ones draw nothing here.
        public static string GLBeginModes(object a, object b)
        {
            s_GraphicsMaterial.SetPass(0);
            string result = "";
            for (int mode = 0; mode <= 8; ++mode)
            {
                int m = mode;
                result += m + ":" + Outcome(() => { GL.Begin(m); GL.End(); }) + " ";
            }
            return result.Trim();
        }

        // A full quad over the target whose texture coordinates follow the corners.
        public static string GLTexturedQuad(RenderTexture target, object unused)
        {
            RenderTexture.active = target;
            GL.PushMatrix();
            GL.LoadOrtho();
            s_GraphicsMaterial.SetPass(0);
            GL.Begin(GL.QUADS);
            GL.TexCoord2(0, 0); GL.Vertex3(0, 0, 0);
            GL.TexCoord2(0, 1); GL.Vertex3(0, 1, 0);
            GL.TexCoord2(1, 1); GL.Vertex3(1, 1, 0);
            GL.TexCoord2(1, 0); GL.Vertex3(1, 0, 0);
            GL.End();
            GL.PopMatrix();
            return "ok";
        }

        // A line along the third row of an 8-pixel target, sampling texel (0, 0).
        public static string GLLineAcrossRow(RenderTexture target, object unused)
        {
            RenderTexture.active = target;
            GL.PushMatrix();
            GL.LoadOrtho();
            s_GraphicsMaterial.SetPass(0);
            GL.Begin(GL.LINES);
            GL.TexCoord(new Vector3(0.5f / 8, 0.5f / 8, 0));
            GL.Vertex(new Vector3(0, 2.5f / 8, 0));
            GL.Vertex(new Vector3(1, 2.5f / 8, 0));
            GL.End();
            GL.PopMatrix();
            return "ok";
        }

        // The model-view matrix survives a state reset; pushes and pops balance.
        public static string GLMatricesSurviveInvalidateState(object a, object b)
        {
            GL.PushMatrix();
            Matrix4x4 m = new Matrix4x4();
            m.m00 = 1; m.m11 = 1; m.m22 = 1; m.m33 = 1;
            m.m03 = 3; m.m13 = 4;
            GL.modelview = m;
            GL.InvalidateState();
            Matrix4x4 after = GL.modelview;
            GL.PopMatrix();
            return after.m03 + "," + after.m13;
        }

        public static string GraphicsDrawMeshNow(Mesh mesh, object unused)
        {
            return Outcome(() => Graphics.DrawMeshNow(mesh, Vector3.zero, Quaternion.identity));
        }

        public static string GraphicsDrawMeshForCamera(Mesh mesh, Camera camera)
        {
            return Outcome(() => Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, s_GraphicsMaterial, 0, camera, 0, null, true, true,
                                                   camera.transform));
        }

        public static string GraphicsRenderTargetChecks(RenderTexture target, object unused)
        {
            return Outcome(() => Graphics.SetRenderTarget(target.colorBuffer, new RenderBuffer())) + " " +
                   Outcome(() => Graphics.SetRenderTarget((RenderBuffer[])null, target.depthBuffer)) + " " +
                   Outcome(() => Graphics.SetRenderTarget(new RenderBuffer[0], target.depthBuffer)) + " " +
                   Outcome(() => Graphics.SetRenderTarget(target));
        }

        public static string GraphicsNullCommandBufferAndMesh(object a, object b)
        {
            return Outcome(() => Graphics.ExecuteCommandBuffer(null)) + " " +
                   Outcome(() => StaticBatchingUtility.InternalCombineIndices(new MeshSubsetCombineUtility.SubMeshInstance[0], null));
        }
    }
}

namespace BindingProbes
{
    // Camera image filters written as scripts: each counts its runs and copies
    // its source with the probes' material.
    public class CopyFilterProbe : MonoBehaviour
    {
        public static int runs;
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            ++runs;
            Calls.GraphicsCopy(source, destination);
        }
    }

    public class OpaqueFilterProbe : MonoBehaviour
    {
        public static int runs;
        [ImageEffectOpaque]
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            ++runs;
            Calls.GraphicsCopy(source, destination);
        }
    }

    public class ToLDRFilterProbe : MonoBehaviour
    {
        public static int runs;
        [ImageEffectTransformsToLDR]
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            ++runs;
            Calls.GraphicsCopy(source, destination);
        }
    }

    public static partial class Calls
    {
        public static void GraphicsCopy(RenderTexture source, RenderTexture destination)
        {
            Graphics.Blit(source, destination, s_GraphicsMaterial, 0);
        }

        public static string FilterRuns(object a, object b)
        {
            return CopyFilterProbe.runs + "," + OpaqueFilterProbe.runs + "," + ToLDRFilterProbe.runs;
        }
    }
}

using System;
using VezodEngine;
using VezodEngine.Rendering;

namespace BindingProbes
{
    // Command buffers recorded from a script and attached to cameras and lights.
    public static partial class Calls
    {
        static Material s_CommandMaterial;

        public static string CommandBufferUseMaterial(Material material, object unused)
        {
            s_CommandMaterial = material;
            return "ok";
        }

        // Event 10 clears the camera's target to red, 12 sets a global, 20
        // copies the finished image into the texture given. The script lets go
        // of its buffers at once: the camera keeps them.
        public static string CommandBuffersOnCamera(Camera camera, RenderTexture copy)
        {
            CommandBuffer opaque = new CommandBuffer();
            opaque.name = "Opaque red";
            opaque.ClearRenderTarget(false, true, new Color(1, 0, 0, 1));
            CommandBuffer effects = new CommandBuffer();
            effects.SetGlobalVector("_ScriptBeforeEffects", new Vector4(4, 3, 2, 1));
            CommandBuffer end = new CommandBuffer();
            end.Blit(BuiltinRenderTextureType.CameraTarget, copy);
            camera.AddCommandBuffer(CameraEvent.BeforeForwardOpaque, opaque);
            camera.AddCommandBuffer(CameraEvent.BeforeImageEffectsOpaque, effects);
            camera.AddCommandBuffer(CameraEvent.AfterEverything, end);
            CommandBuffer[] listed = camera.GetCommandBuffers(CameraEvent.BeforeForwardOpaque);
            string result = camera.commandBufferCount + " " + listed.Length + " " + listed[0].name;
            foreach (CommandBuffer buffer in listed)
                buffer.Release();
            opaque.Release();
            effects.Release();
            end.Release();
            return result;
        }

        // Listing, removal of one buffer listed twice, and removal of all.
        public static string CameraCommandBufferLists(Camera camera, object unused)
        {
            CommandBuffer a = new CommandBuffer();
            CommandBuffer b = new CommandBuffer();
            a.name = "a";
            b.name = "b";
            camera.AddCommandBuffer(CameraEvent.AfterSkybox, a);
            camera.AddCommandBuffer(CameraEvent.AfterSkybox, b);
            camera.AddCommandBuffer(CameraEvent.AfterSkybox, a);
            camera.AddCommandBuffer(CameraEvent.AfterForwardAlpha, b);
            CommandBuffer[] first = camera.GetCommandBuffers(CameraEvent.AfterSkybox);
            CommandBuffer[] second = camera.GetCommandBuffers(CameraEvent.AfterSkybox);
            string result = camera.commandBufferCount + " " + first[0].name + first[1].name + first[2].name + " " +
                            (object.ReferenceEquals(first[0], second[0]) ? "same" : "distinct") + " " +
                            (object.ReferenceEquals(first[0], a) ? "attacher" : "new");
            foreach (CommandBuffer buffer in first)
                buffer.Dispose();
            foreach (CommandBuffer buffer in second)
                buffer.Dispose();
            camera.RemoveCommandBuffer(CameraEvent.AfterSkybox, a);
            result += " " + camera.commandBufferCount + " " + camera.GetCommandBuffers(CameraEvent.AfterSkybox)[0].name;
            camera.RemoveCommandBuffers(CameraEvent.AfterSkybox);
            result += " " + camera.commandBufferCount;
            camera.RemoveAllCommandBuffers();
            result += " " + camera.commandBufferCount + " " + camera.GetCommandBuffers(CameraEvent.AfterForwardAlpha).Length;
            a.Release();
            b.Release();
            return result;
        }

        // A light's event 1 takes a buffer that sets a global float.
        public static string CommandBufferOnLight(Light light, object unused)
        {
            CommandBuffer buffer = new CommandBuffer();
            buffer.SetGlobalFloat("_ScriptLightEvent", 7.0f);
            light.AddCommandBuffer(LightEvent.AfterShadowMap, buffer);
            buffer.Release();
            return light.commandBufferCount + " " + light.GetCommandBuffers(LightEvent.AfterShadowMap).Length + " " +
                   light.GetCommandBuffers(LightEvent.BeforeShadowMap).Length;
        }

        public static string LightCommandBuffersRemoved(Light light, object unused)
        {
            light.RemoveCommandBuffers(LightEvent.AfterShadowMap);
            string result = light.commandBufferCount.ToString();
            CommandBuffer buffer = new CommandBuffer();
            light.AddCommandBuffer(LightEvent.AfterScreenspaceMask, buffer);
            light.AddCommandBuffer(LightEvent.BeforeScreenspaceMask, buffer);
            light.RemoveCommandBuffer(LightEvent.AfterScreenspaceMask, buffer);
            result += " " + light.commandBufferCount;
            light.RemoveAllCommandBuffers();
            result += " " + light.commandBufferCount;
            buffer.Release();
            return result;
        }

        // Run at once: clear the target blue, then fill a temporary yellow and
        // copy it into the second texture.
        public static string ExecuteCommandBufferNow(RenderTexture target, RenderTexture copy)
        {
            CommandBuffer buffer = new CommandBuffer();
            int temporary = Shader.PropertyToID("_ScriptTemporary");
            buffer.SetRenderTarget(target);
            buffer.ClearRenderTarget(true, true, new Color(0, 0, 1, 1));
            buffer.GetTemporaryRT(temporary, 8, 8, 24, FilterMode.Point, RenderTextureFormat.ARGB32);
            buffer.SetRenderTarget(temporary);
            buffer.ClearRenderTarget(true, true, new Color(1, 1, 0, 1));
            buffer.Blit(temporary, copy, s_CommandMaterial);
            buffer.ReleaseTemporaryRT(temporary);
            Graphics.ExecuteCommandBuffer(buffer);
            buffer.Release();
            return "ok";
        }

        // Bad event indices and null or released buffers raise; nothing is attached.
        public static string CommandBufferBadAttachments(Camera camera, Light light)
        {
            CommandBuffer buffer = new CommandBuffer();
            CommandBuffer released = new CommandBuffer();
            released.Release();
            string result = Outcome(() => camera.AddCommandBuffer((CameraEvent)23, buffer)) + "|" +
                            Outcome(() => camera.AddCommandBuffer((CameraEvent)(-1), buffer)) + "|" +
                            Outcome(() => camera.GetCommandBuffers((CameraEvent)23)) + "|" +
                            Outcome(() => camera.RemoveCommandBuffers((CameraEvent)23)) + "|" +
                            Outcome(() => camera.AddCommandBuffer(CameraEvent.BeforeForwardOpaque, released)) + "|" +
                            Outcome(() => camera.AddCommandBuffer(CameraEvent.BeforeForwardOpaque, null)) + "|" +
                            Outcome(() => camera.RemoveCommandBuffer(CameraEvent.BeforeForwardOpaque, released)) + "|" +
                            Outcome(() => light.AddCommandBuffer((LightEvent)4, buffer)) + "|" +
                            Outcome(() => light.AddCommandBuffer(LightEvent.AfterShadowMap, released)) + "|" +
                            Outcome(() => { string n = released.name; }) + "|" +
                            Outcome(() => released.Release()) + "|" +
                            camera.commandBufferCount + " " + light.commandBufferCount;
            buffer.Release();
            return result;
        }

        // A plug-in's render event by address, run at once.
        public static string CommandBufferPluginEvent(object callback, object unused)
        {
            CommandBuffer buffer = new CommandBuffer();
            buffer.IssuePluginEvent((IntPtr)callback, 42);
            string result = buffer.sizeInBytes > 0 ? "recorded" : "refused";
            Graphics.ExecuteCommandBuffer(buffer);
            buffer.Release();
            return result;
        }

        // What the recording calls write: the stream is read by the test.
        public static string CommandBufferRecordings(Camera camera, Texture texture)
        {
            CommandBuffer buffer = new CommandBuffer();
            string result = buffer.name + "|" + buffer.sizeInBytes;
            buffer.name = "Recorded";
            buffer.ClearRenderTarget(true, false, new Color(0, 0, 0, 1));
            buffer.ClearRenderTarget(false, true, new Color(0, 0, 0, 1));
            buffer.ClearRenderTarget(true, true, new Color(0, 0, 0, 1), 0.5f);
            buffer.GetTemporaryRT(1, 4, 4, 0);
            buffer.GetTemporaryRT(2, 4, 4, 16);
            buffer.GetTemporaryRT(3, 4, 4, 24);
            buffer.SetGlobalColor(5, new Color(1, 2, 3, 4));
            buffer.Blit(texture, BuiltinRenderTextureType.CameraTarget);
            int size = buffer.sizeInBytes;
            buffer.SetRenderTarget(new RenderTargetIdentifier[0], BuiltinRenderTextureType.CameraTarget);
            buffer.SetRenderTarget(new RenderTargetIdentifier[9], BuiltinRenderTextureType.CameraTarget);
            buffer.SetRenderTarget((RenderTargetIdentifier[])null, BuiltinRenderTextureType.CameraTarget);
            buffer.IssuePluginEvent(new IntPtr(0x1234), 5);
            buffer.IssuePluginEvent(IntPtr.Zero, 5);
            buffer.DrawProceduralIndirect(new Matrix4x4(), s_CommandMaterial, 0, MeshTopology.Triangles, null);
            result += "|" + (buffer.sizeInBytes == size ? "unchanged" : "grew") + "|" + buffer.name;
            camera.AddCommandBuffer(CameraEvent.BeforeDepthTexture, buffer);
            CommandBuffer cleared = new CommandBuffer();
            cleared.SetGlobalFloat(1, 1.0f);
            cleared.Clear();
            result += "|" + cleared.sizeInBytes;
            cleared.Release();
            buffer.Release();
            return result;
        }
    }
}

using System;
using System.Collections.Generic;
using VezodEngine;

namespace BindingProbes
{
    // What scripts do with the legacy particle components: clamped settings,
    // emission by count (a negative count is none), the particle exchange, the
    // colour keys and their refusals, a frame on demand, and the renderer's
    // texture sheet.
    public static partial class Calls
    {
        static string LegacyAttempt(Func<string> query)
        {
            try
            {
                return query();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        static string LegacyNum(float value)
        {
            return value.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
        }

        public static string LegacyParticleCalls(object emitterObject, object animatorObject)
        {
            ParticleEmitter emitter = (ParticleEmitter)emitterObject;
            ParticleAnimator animator = (ParticleAnimator)animatorObject;
            var r = new List<string>();
            emitter.minSize = -1.0f;
            r.Add(LegacyNum(emitter.minSize));
            emitter.emit = false;
            emitter.Emit(10);
            r.Add(emitter.particleCount.ToString());
            emitter.Emit(-5);
            r.Add(emitter.particleCount.ToString());

            Particle[] particles = emitter.particles;
            particles[3].color = new Color(0, 0, 0, 1);
            particles[3].rotation = 30.0f;
            emitter.particles = particles;
            Particle[] back = emitter.particles;
            r.Add(LegacyNum(back[3].color.r) + "," + LegacyNum(back[0].color.r) + "," + LegacyNum((float)Math.Round(back[3].rotation, 3)));

            Particle[] three = new Particle[3];
            float[] energies = { 2.0f, 0.0f, 3.0f };
            for (int i = 0; i < 3; ++i)
            {
                three[i].energy = energies[i];
                three[i].startEnergy = energies[i];
            }
            emitter.particles = three;
            r.Add(emitter.particleCount.ToString());

            r.Add(LegacyAttempt(() => { animator.colorAnimation = new Color[4]; return "set"; }));
            r.Add(LegacyAttempt(() => { animator.colorAnimation = null; return "set"; }));
            Color[] keys = animator.colorAnimation;
            r.Add(keys.Length + ":" + LegacyNum(keys[2].a));
            animator.damping = -1.0f;
            r.Add(LegacyNum(animator.damping));
            animator.damping = 1.0f;

            emitter.Simulate(0.5f);
            r.Add(LegacyNum(emitter.particles[0].energy));
            emitter.ClearParticles();
            r.Add(emitter.particleCount.ToString());
            emitter.Emit(new Vector3(1, 2, 3), Vector3.zero, 0.5f, 4.0f, new Color(1, 0, 0, 1), 90.0f, 0.0f);
            Particle one = emitter.particles[0];
            r.Add(LegacyNum(one.position.y) + "," + LegacyNum(one.energy) + "," + LegacyNum((float)Math.Round(one.rotation, 3)));

            ParticleRenderer renderer = emitter.GetComponent<ParticleRenderer>();
            renderer.uvAnimationXTile = 4;
            renderer.uvAnimationYTile = 2;
            Rect[] tiles = renderer.uvTiles;
            r.Add(tiles.Length + ":" + LegacyNum(tiles[5].x) + "," + LegacyNum(tiles[5].y) + "," + LegacyNum(tiles[5].width) + "," + LegacyNum(tiles[5].height));
            r.Add(LegacyAttempt(() => { renderer.uvTiles = null; return "set"; }));
            r.Add(renderer.uvTiles.Length.ToString());
            DestroyNow(emitter);
            r.Add(LegacyAttempt(() => emitter.particleCount.ToString()));
            return string.Join("|", r.ToArray());
        }

        static void DestroyNow(Component component)
        {
            VezodEngine.Object.DestroyImmediate(component);
        }
    }
}

using System;
using System.Collections.Generic;
using VezodEngine;

namespace BindingProbes
{
    // What scripts do with a particle system: its settings read back, emission
    // by count and of one particle, the particle exchange with its size rules,
    // stopping and clearing, the renderer's fields, the collision events of
    // one body, and calls on a destroyed system.
    public static partial class Calls
    {
        public static string ParticleSystemCalls(object systemObject, object colliderObject)
        {
            ParticleSystem system = (ParticleSystem)systemObject;
            Collider collider = (Collider)colliderObject;
            var r = new List<string>();

            system.startDelay = 0.25f;
            system.loop = false;
            system.playOnAwake = false;
            system.playbackSpeed = 2.0f;
            system.emissionRate = 7.0f;
            system.startSpeed = 3.0f;
            system.startSize = 0.5f;
            system.startRotation = 1.0f;
            system.startLifetime = 4.0f;
            system.gravityModifier = 0.5f;
            system.maxParticles = 50;
            system.simulationSpace = ParticleSystemSimulationSpace.World;
            system.randomSeed = 1234u;
            system.startColor = new Color(1.0f, 0.5f, 0.0f, 1.0f);
            r.Add(string.Join(",", new string[] {
                LegacyNum(system.startDelay), system.loop.ToString(), system.playOnAwake.ToString(), LegacyNum(system.playbackSpeed),
                LegacyNum(system.emissionRate), LegacyNum(system.startSpeed), LegacyNum(system.startSize), LegacyNum(system.startRotation),
                LegacyNum(system.startLifetime), LegacyNum(system.gravityModifier), system.maxParticles.ToString(),
                system.simulationSpace.ToString(), system.randomSeed.ToString(), LegacyNum(system.startColor.g) }));

            system.Emit(10);
            r.Add(system.particleCount + ":" + system.isPlaying);

            ParticleSystem.Particle[] three = new ParticleSystem.Particle[3];
            int got = system.GetParticles(three);
            r.Add(got + ":" + LegacyNum(three[2].size) + ":" + LegacyNum(three[2].startLifetime));

            ParticleSystem.Particle[] four = new ParticleSystem.Particle[4];
            for (int i = 0; i < 4; ++i)
            {
                four[i].position = new Vector3(i, 0, 0);
                four[i].lifetime = 2.0f;
                four[i].startLifetime = 2.0f;
                four[i].size = 1.0f + i;
            }
            system.SetParticles(four, 10);
            string whole = system.particleCount.ToString();
            system.SetParticles(four, 2);
            string two = system.particleCount.ToString();
            system.SetParticles(four);
            ParticleSystem.Particle[] back = new ParticleSystem.Particle[8];
            got = system.GetParticles(back);
            r.Add(whole + "," + two + "," + got + ":" + LegacyNum(back[3].position.x) + "," + LegacyNum(back[3].size));
            r.Add(system.GetParticles(null).ToString());

            ParticleSystem.Particle one = new ParticleSystem.Particle();
            one.position = new Vector3(0, 5, 0);
            one.lifetime = 1.0f;
            one.startLifetime = 1.0f;
            one.size = 2.0f;
            system.Emit(one);
            ParticleSystem.Particle dead = one;
            dead.lifetime = 0.0f;
            system.Emit(dead);
            r.Add(system.particleCount.ToString());

            system.Stop();
            string stopped = system.isPlaying + "," + system.isStopped + "," + system.IsAlive();
            system.Clear();
            r.Add(stopped + "," + system.particleCount);

            ParticleSystemRenderer renderer = system.GetComponent<ParticleSystemRenderer>();
            renderer.renderMode = ParticleSystemRenderMode.Stretch;
            renderer.lengthScale = 3.0f;
            renderer.maxParticleSize = 0.25f;
            renderer.mesh = null;
            r.Add(renderer.renderMode + "," + LegacyNum(renderer.lengthScale) + "," + LegacyNum(renderer.maxParticleSize) + "," + (renderer.mesh == null));

            r.Add((ParticleCollisionEvent.InstanceIDToCollider(0) == null) + "," +
                  (ParticleCollisionEvent.InstanceIDToCollider(system.GetInstanceID()) == null) + "," +
                  (ParticleCollisionEvent.InstanceIDToCollider(collider.GetInstanceID()) == collider));
            return string.Join("|", r.ToArray());
        }

        // After the test put one collision with the collider's body into the
        // system's script array.
        public static string ParticleSystemCollisionCalls(object systemObject, object colliderObject)
        {
            ParticleSystem system = (ParticleSystem)systemObject;
            Collider collider = (Collider)colliderObject;
            var r = new List<string>();
            int size = system.GetSafeCollisionEventSize();
            ParticleCollisionEvent[] events = new ParticleCollisionEvent[size + 2];
            int got = system.GetCollisionEvents(collider.gameObject, events);
            ParticleCollisionEvent e = events[0];
            r.Add(size + ":" + got + ":" + LegacyNum(e.intersection.y) + "," + LegacyNum(e.normal.y) + "," + LegacyNum(e.velocity.z) + "," +
                  (e.collider == collider));
            r.Add(system.GetCollisionEvents(system.gameObject, events).ToString());
            r.Add(system.GetCollisionEvents(collider.gameObject, new ParticleCollisionEvent[0]).ToString());
            r.Add(LegacyAttempt(() => system.GetCollisionEvents(null, events).ToString()));
            DestroyNow(system);
            r.Add(LegacyAttempt(() => system.particleCount.ToString()));
            r.Add(LegacyAttempt(() => { system.Play(); return "played"; }));
            r.Add(LegacyAttempt(() => system.GetSafeCollisionEventSize().ToString()));
            return string.Join("|", r.ToArray());
        }
    }
}

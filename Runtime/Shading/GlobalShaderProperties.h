// The per-frame values every shader can read: time, delta time and the
// colour-space constants, written into the device's built-in vectors.
#pragma once

namespace Rizuzev
{
    // The clock the values are taken from (the player's time manager).
    struct ShaderFrameTimes
    {
        double timeSinceLevelLoad = 0.0;
        float deltaTime = 0.0f;
        float smoothDeltaTime = 0.0f;
    };

    // Writes "_Time", "_SinTime", "_CosTime", "_PiTime", "vezod_DeltaTime" and the
    // colour-space vectors into the current device's built-in values. A time of 0
    // or more is used as given; a negative or NaN time means the clock's time
    // since the scene loaded. Delta times are clamped to [0.005, 0.2]. Nothing is
    // written without a device.
    void UpdateGlobalShaderProperties(float time, const ShaderFrameTimes& clock);
}

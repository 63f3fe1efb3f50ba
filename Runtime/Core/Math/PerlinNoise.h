// Two-dimensional improved gradient noise.
#pragma once

class PerlinNoise
{
public:
    // Raw noise at (|x|, |y|), about -1 to 1; 0 at every integer pair. Callers rescale
    // it (scripts map it with (n + 0.69) / 1.483).
    static float Noise(float x, float y);
};

// The antialiasing sample count of a render surface within the video memory
// budget: the smallest of video memory less 16 MB, 256 MB and half the video
// memory. Used when GL window contexts and the full-screen downscaling buffer
// are made.
#pragma once

// Bytes per pixel of the colour, resolve and depth buffers; answers the sample
// count to use, 0 for none (a single sample is no antialiasing).
int ChooseSuitableFSAALevel(int width, int height, int colorBytesPerPixel, int resolveBytesPerPixel, int depthBytesPerPixel, int requestedSamples);
// The budget in kilobytes for a video memory size in megabytes.
int GetFSAAMemoryBudgetKB(float videoMemoryMB);

// The GL entry points for tests that draw through the window shell's contexts
// without a GL device (which loads them when it starts): the master context
// made current, then the entry points loaded from it. No GL header here.
#pragma once

bool LoadGLEntryPointsForWindowTests();
// The master context destroyed and the GL library let go (as the player does
// at its end), before the test closes SDL's video.
void ReleaseGLForWindowTests();

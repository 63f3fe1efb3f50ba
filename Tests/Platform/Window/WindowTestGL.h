// The GL entry points for tests that draw through the window shell's contexts
// without a GL device (which loads them when it starts): the master context
// made current, then the entry points loaded from it. No GL header here.
#pragma once

bool LoadGLEntryPointsForWindowTests();

// What the wind tests share: the engine's classes and game-object messages,
// brought up once for the whole binary (a second start would make the
// behaviour managers again and lose the first ones).
#pragma once

void EnsureWindEngine();

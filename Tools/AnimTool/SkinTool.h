// vezod-animtool skin: a real skinned mesh renderer (the two-bone arm of the
// skinning tests) under an optimised Animator. The renderer has no
// bone Transforms; its mesh names the bones by path hash, the animation
// module turns them into skeleton indices, and the skinned vertices come
// from the Animator's pose. Each pose prints the indices and how far the
// baked vertices are from skinning the same pose through Transforms; the run
// ends with "vezod-animtool skin: ok" or names the checks that failed.
#pragma once

// Needs the engine's classes registered (EnsureAnimationEngine).
int RunSkinTool();

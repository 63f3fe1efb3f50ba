// vezod-animtool avatar: avatars made at run time, written in every stored
// kind and read back, upgraded from versions 1 and 2, copied as blobs, found
// under a hierarchy, optimised and restored behind an Animator on a
// real skinned mesh renderer, and a legacy clip sampled once. Each step
// prints what it shows and checks it; the run ends with
// "vezod-animtool avatar: ok" or names the checks that failed.
#pragma once

// Needs the engine's classes registered (EnsureAnimationEngine).
int RunAvatarTool();

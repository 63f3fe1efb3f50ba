// vezod-animtool bind: the Animator's bindings and evaluation over an
// Animator's generic avatar. Two clips made in code become one set of bindings; the
// set binds to a small hierarchy in full (Transforms written by the generic
// writers) and, once the hierarchy is optimised, to its one exposed
// Transform (placed from the skeleton pose). Each frame samples a clip,
// turns it into values, moves the root by the clip's root motion and writes;
// the tool prints the set, the retained bindings, the TQS map, the values
// and the Transforms. Then the humanoid steps run on an avatar around the
// reference humanoid in the order of the Animator's jobs, each printing what
// it did. Every printed result is checked against a value worked out
// independently; the run ends with "vezod-animtool bind: ok".
#pragma once

int RunBindTool();

#include "Runtime/AnimationClips/AnimationEvent.h"

// Dispatching to scripts comes with the event bindings; until then an event
// that playback passes calls nothing.
void FireEvent(AnimationEvent&, Vezod::Component&, AnimationState*, AnimatorStateInfo*, AnimatorClipInfo*) {}

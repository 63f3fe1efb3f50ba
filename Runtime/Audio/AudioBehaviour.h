// The common base of the two components the audio manager updates, the source
// and the listener: a behaviour with no stored field of its own that joins and
// leaves the manager's registries as it is enabled and disabled.
#pragma once

#include "Runtime/Objects/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~AudioBehaviour() override;
};

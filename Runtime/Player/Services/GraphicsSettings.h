// The graphics settings manager (context slot 6) as far as the player needs it
// before the render loops exist: a global manager that "mainData" holds and that
// start-up loads with the other settings. It keeps no settings of its own yet;
// stored fields are skipped by the tolerant reader. The render-loop subsystem
// replaces this class with the full one.
#pragma once

#include "Runtime/Objects/GameManager.h"

class GraphicsSettings : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    // Warms up the shader variants listed for preloading: none yet.
    void WarmupPreloadedShaders() {}
};

// The manager of context slot 6, or null.
GraphicsSettings* GetGraphicsSettingsPtr();

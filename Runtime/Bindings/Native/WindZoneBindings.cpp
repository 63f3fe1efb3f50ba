// VezodEngine.WindZone: the six stored settings, read and written as they are
// (no range check, no notification: the wind readers pick them up on their
// next evaluation). A null or destroyed receiver raises the null-object
// exception.
#include "Runtime/Bindings/Generated/ExportWindZoneBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Terrain/Wind/WindZone.h"

#define WIND_ZONE_PROPERTY(Name, Type)                                                        \
    Type WindZone_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<WindZone> self)         \
    {                                                                                         \
        const WindZone* zone = Bindings::Resolve(self);                                       \
        return zone != nullptr ? zone->Get##Name() : Type();                                  \
    }                                                                                         \
    void WindZone_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<WindZone> self, Type value) \
    {                                                                                         \
        if (WindZone* zone = Bindings::Resolve(self))                                         \
            zone->Set##Name(value);                                                           \
    }

WIND_ZONE_PROPERTY(Mode, int)
WIND_ZONE_PROPERTY(Radius, float)
WIND_ZONE_PROPERTY(WindMain, float)
WIND_ZONE_PROPERTY(WindTurbulence, float)
WIND_ZONE_PROPERTY(WindPulseMagnitude, float)
WIND_ZONE_PROPERTY(WindPulseFrequency, float)

#undef WIND_ZONE_PROPERTY

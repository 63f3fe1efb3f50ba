// Offsets inside managed objects that the engine reads and writes directly.
//
// The runtime's 64-bit object model differs from the 32-bit one the engine's
// managed contract was written for (16-byte header, string characters at 20,
// array elements at 32), so no offset is written down here: each is measured
// through the runtime's API when the runtime starts, and the wrapper fields when
// the engine assembly is loaded.
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"

struct ScriptingLayout
{
    // Bytes before the first field of an object (a boxed value starts there).
    int objectHeaderSize = -1;
    // Offset of element 0 of a one-dimensional array.
    int arrayDataOffset = -1;
    // Offset of the first UTF-16 unit of a string.
    int stringCharsOffset = -1;
    // Size of a reference slot in arrays and fields.
    int referenceSize = static_cast<int>(sizeof(void*));
    // The two words of every engine-object wrapper (VezodEngine.Object's
    // m_InstanceID and m_CachedPtr); -1 until the engine assembly is loaded.
    int wrapperInstanceIDOffset = -1;
    int wrapperCachedPtrOffset = -1;
};

const ScriptingLayout& GetScriptingLayout();
// Measures the object, array and string offsets; needs the root domain.
void InitializeScriptingLayout();
// Takes the wrapper offsets from the engine's managed Object class; a null
// class or one without the two fields resets them to -1.
void UpdateScriptingWrapperLayout(MonoClass* engineObjectClass);

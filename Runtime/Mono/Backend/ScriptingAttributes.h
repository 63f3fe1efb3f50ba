// Custom-attribute tests of classes, fields and methods (Mono-internal: the
// host's own .cpp files include it).
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

// Whether the attribute list (null: none) holds the class; frees the list.
bool ConsumeAttributesHas(MonoCustomAttrInfo* attributes, MonoClass* attributeClass);

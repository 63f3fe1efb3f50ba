#include "Runtime/Core/Math/FloatExceptions.h"

void InitFloatExceptions()
{
}

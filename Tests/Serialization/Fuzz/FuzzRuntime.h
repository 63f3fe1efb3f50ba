// What the fuzzer's runtime stand-in records.
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"

int FuzzLoggedErrorCount();
void FuzzResetLoggedErrors();

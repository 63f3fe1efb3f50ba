// The texture tests' runs on both GL devices on Mesa: in a child process (a
// death test), the engine's classes registered (unless the binary's environment
// did) and graphics in batch mode as
// start-up would set them, the legacy desktop device and then the GL core
// device made, each handed to the test's function and destroyed with its
// context. The child exits 0 when both runs answered true, 1 when one did
// not, 2 or 3 when the legacy or core device could not be made.
#pragma once

class GfxDevice;

namespace gltextures
{
// kind: 0 for the legacy device, 1 for the GL core device.
[[noreturn]] void RunOnBothDevicesAndExit(bool (*run)(GfxDevice& device, const char* name, int kind));
}

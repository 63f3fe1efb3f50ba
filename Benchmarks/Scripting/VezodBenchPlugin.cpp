// The platform-call anchor: the same addition as the internal calls.
extern "C" __attribute__((visibility("default"))) int PlatformAdd(int a, int b)
{
    return a + b;
}

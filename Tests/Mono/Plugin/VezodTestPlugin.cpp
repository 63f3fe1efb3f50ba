// A native plug-in for the platform-call tests: found only through the
// native-library fallback, in the bundle's plug-in folder.
extern "C" __attribute__((visibility("default"))) int VezodTestPluginAnswer()
{
    return 42;
}

extern "C" __attribute__((visibility("default"))) int EscapingPluginAnswer()
{
    return 43;
}

// A native plug-in without any of the engine's entry points.
extern "C" __attribute__((visibility("default"))) int MinimalPluginAnswer()
{
    return 42;
}

// A tiny shared library for the loader and stack-walker tests: exported data
// and functions, and frames with resolvable (and demangled) names.
namespace VezodTest
{
__attribute__((noinline, visibility("default"))) void CallThroughNamed(void (*function)(void*), void* user)
{
    function(user);
    // Keeps this frame on the stack: the call above must not become a jump.
    asm volatile("" ::: "memory");
}
}

extern "C"
{
__attribute__((visibility("default"))) int VezodTestLibraryValue = 7;

__attribute__((visibility("default"))) int VezodTestLibraryAnswer()
{
    return 42;
}

__attribute__((noinline, visibility("default"))) void VezodTestLibraryCallThrough(void (*function)(void*), void* user)
{
    VezodTest::CallThroughNamed(function, user);
    asm volatile("" ::: "memory");
}
}

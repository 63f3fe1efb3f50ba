#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"

uint32_t gDefaultFBOGL = 0;

ShellServicesGL& GetShellServicesGL()
{
    static ShellServicesGL services;
    return services;
}

#include "Runtime/OpenGL/Core/DeviceStateGLES.h"

DeviceStateGLES* g_DeviceStateGLES = nullptr;

void MarkAllTransformsDirtyGLES()
{
    if (g_DeviceStateGLES)
        g_DeviceStateGLES->m_TransformDirty = kTransformDirtyAll;
}

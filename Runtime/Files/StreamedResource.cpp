/*
 * Compares sources as exact text, so differently spelled paths are unequal.
 */
#include "Runtime/Files/StreamedResource.h"

bool StreamedResource::operator==(const StreamedResource& other) const
{
    return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
}

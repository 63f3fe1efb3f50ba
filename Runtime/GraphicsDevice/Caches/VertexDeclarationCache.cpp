/*
 * Keeps an ordered map from vertex layouts to declarations, which the subclass makes on a miss and
 * destroys on Clear.
 */
#include "Runtime/GraphicsDevice/Caches/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& channels)
{
    // The lower bound also serves as the insertion hint, so a miss needs no second tree search.
    DeclarationMap::iterator it = m_Declarations.lower_bound(channels);
    if (it != m_Declarations.end() && !(channels < it->first))
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(channels);
    m_Declarations.emplace_hint(it, channels, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    for (DeclarationMap::value_type& entry : m_Declarations)
        if (entry.second)
            DestroyVertexDeclaration(entry.second);
    m_Declarations.clear();
}

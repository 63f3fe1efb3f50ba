// Off-mesh connections: records in a pool of their own, outside the tiles, each
// attached to the nearest polygon at either end whenever a tile lies there.
#include <cmath>
#include <cstring>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"

namespace Nav
{
// Zero is skipped on wrap-around, so a bumped timestamp is nonzero.
void dtNavMesh::bumpTimestamp()
{
    if (++m_timestamp == 0)
        m_timestamp = 1;
}

const dtOffMeshConnection* dtNavMesh::offMeshByRef(dtPolyRef ref) const
{
    if (!isOffMeshRef(ref) || (ref & 0x0000fffffff00000ull) != 0)
        return nullptr;
    const unsigned int index = decodePolyIdPoly(ref);
    // The salt tells a record's present use from earlier ones: removal changes it, so old
    // references fail here. A match alone does not prove the record is in use, as free records
    // carry a salt too.
    if (index >= static_cast<unsigned int>(m_offMeshCapacity) || m_offMesh[index].salt != decodePolyIdSalt(ref))
        return nullptr;
    return &m_offMesh[index];
}

const dtOffMeshConnection* dtNavMesh::getOffMeshConnection(dtPolyRef ref) const
{
    return offMeshByRef(ref);
}

dtOffMeshConnection* dtNavMesh::getOffMeshConnectionUnsafe(dtPolyRef ref)
{
    return const_cast<dtOffMeshConnection*>(offMeshByRef(ref));
}

bool dtNavMesh::growOffMesh()
{
    // Grows 4, 8, 16 and so on up to 65536 records. The array may move, so pointers and references
    // into it must not be kept across an add.
    const int capacity = m_offMeshCapacity == 0 ? 4 : m_offMeshCapacity * 2;
    // Connection indices live in the 16 polygon bits of a reference.
    if (capacity <= m_offMeshCapacity || capacity > 0x10000)
        return false;
    dtOffMeshConnection* records =
        static_cast<dtOffMeshConnection*>(dtRealloc(m_offMesh, static_cast<int>(capacity * sizeof(dtOffMeshConnection))));
    if (records == nullptr)
        return false;
    m_offMesh = records;
    for (int i = m_offMeshCapacity; i < capacity; ++i)
    {
        memset(&m_offMesh[i], 0, sizeof(dtOffMeshConnection));
        m_offMesh[i].salt = 1;
        m_offMesh[i].firstLink = -1;
        // The new records form a chain ending in the old free head: growing from 4 to 8 gives 4,
        // 5, 6, 7 and then what was free before.
        m_offMesh[i].next = i + 1 < capacity ? i + 1 : m_nextFreeOffMesh;
    }
    m_nextFreeOffMesh = m_offMeshCapacity;
    m_offMeshCapacity = capacity;
    return true;
}

dtPolyRef dtNavMesh::addOffMeshConnection(const dtOffMeshConnectionParams& params)
{
    // The area indexes the 32 area costs and makes the flags' shift.
    if (m_tileCount == 0 || params.area >= DT_MAX_AREAS)
        return 0;
    if (m_nextFreeOffMesh == -1 && !growOffMesh())
        return 0;
    const int index = m_nextFreeOffMesh;
    dtOffMeshConnection& con = m_offMesh[index];
    m_nextFreeOffMesh = con.next;
    // The salt must outlive the memset; starting again at a fixed value would make references to
    // the record's earlier uses match again.
    const unsigned int salt = con.salt;
    memset(&con, 0, sizeof(con));
    con.salt = salt;
    con.firstLink = -1;
    con.next = m_firstOffMesh;
    m_firstOffMesh = index;
    dtVcopy(con.endPoints[0].pos, params.startPos);
    dtVcopy(con.endPoints[1].pos, params.endPos);
    // Kept so that a tile can later be matched to its end points by grid position alone.
    for (int k = 0; k < 2; ++k)
        calcTileLoc(con.endPoints[k].pos, &con.endPoints[k].tileX, &con.endPoints[k].tileY);
    con.radius = params.radius;
    // Any negative modifier is stored as -1, and so is NaN, for which the comparison is false.
    con.costModifier = params.costModifier >= 0.0f ? params.costModifier : -1.0f;
    con.direction = params.direction;
    con.flags = params.flags;
    con.area = params.area;
    con.linkType = params.linkType;
    con.userId = params.userId;
    // The connection is kept whatever this reports: an end that finds no polygon now stays
    // unattached, and connectOffMeshConnectionsToTile tries it again when given its tile.
    connectOffMeshConnection(index);
    bumpTimestamp();
    return encodeOffMeshId(con.salt, static_cast<unsigned int>(index));
}

// Attaches the unattached end points of one record. An end point whose links
// cannot be allocated is left unattached with none of its links, so links
// always come in pairs; false reports that.
bool dtNavMesh::connectOffMeshConnection(int index)
{
    bool ok = true;
    const float ext[3] = {m_params.walkableRadius, m_params.walkableClimb, m_params.walkableRadius};
    for (int k = 0; k < 2; ++k)
    {
        dtOffMeshConnection& con = m_offMesh[index];
        dtOffMeshEndPoint& end = con.endPoints[k];
        if (end.attached)
            continue;
        float nearest[3];
        const dtPolyRef ref = findNearestPoly(end.pos, ext, nearest);
        if (ref == 0)
            continue;
        // The search extents are per axis, while the radius is a round limit: with radius 0.5, a
        // point 0.5 off on both x and z is 0.71 away and refused.
        if (dtVdist2DSqr(nearest, end.pos) > dtSqr(m_params.walkableRadius) ||
            std::fabs(nearest[1] - end.pos[1]) > m_params.walkableClimb)
            continue;
        // The link back lets a path enter from the polygon. The start gets one in both cases, the
        // end only if the connection is bidirectional, so a one-way connection can be left at its
        // end but not entered there.
        const bool linkBack = k == 0 || (con.direction & DT_OFFMESH_CON_BIDIR) != 0;
        // Both links are taken before anything is written, so a shortage is undone by freeing one
        // link. No reference into m_links is held across allocLink.
        const int own = allocLink();
        const int back = own != -1 && linkBack ? allocLink() : -1;
        if (own == -1 || (linkBack && back == -1))
        {
            if (own != -1)
                freeLink(own);
            ok = false;
            continue;
        }
        dtOffMeshConnection& c = m_offMesh[index];
        dtVcopy(c.endPoints[k].attachedPos, nearest);
        dtLink& link = m_links[own];
        link.ref = ref;
        // The edge field holds the end point's index, 0 or 1; unlinking and
        // getOffMeshConnectionEndPoints rely on it.
        link.edge = static_cast<uint8_t>(k);
        link.side = DT_LINK_INTERNAL_SIDE;
        link.bmin = link.bmax = 0;
        link.next = c.firstLink;
        c.firstLink = own;
        if (linkBack)
        {
            dtLink& rev = m_links[back];
            rev.ref = encodeOffMeshId(c.salt, static_cast<unsigned int>(index));
            rev.edge = static_cast<uint8_t>(k);
            rev.side = DT_LINK_INTERNAL_SIDE;
            rev.bmin = rev.bmax = 0;
            int* head = linkHeadOf(ref);
            rev.next = *head;
            *head = back;
        }
        c.endPoints[k].attached = 1;
    }
    return ok;
}

bool dtNavMesh::connectOffMeshConnectionsToTile(const dtMeshTile* tile)
{
    const int x = tile->header->x;
    const int y = tile->header->y;
    for (int c = m_firstOffMesh; c != -1; c = m_offMesh[c].next)
    {
        const dtOffMeshConnection& con = m_offMesh[c];
        const bool wants0 = !con.endPoints[0].attached && con.endPoints[0].tileX == x && con.endPoints[0].tileY == y;
        const bool wants1 = !con.endPoints[1].attached && con.endPoints[1].tileX == x && con.endPoints[1].tileY == y;
        // One call tries every unattached end of the record, not just the one on this tile. The
        // first shortage of links ends the walk; ends attached before it stay attached.
        if ((wants0 || wants1) && !connectOffMeshConnection(c))
            return false;
    }
    return true;
}

void dtNavMesh::unconnectOffMeshConnectionsToTile(const dtMeshTile* tile)
{
    const int x = tile->header->x;
    const int y = tile->header->y;
    for (int c = m_firstOffMesh; c != -1; c = m_offMesh[c].next)
    {
        dtOffMeshConnection& con = m_offMesh[c];
        // The polygon's link back carries this reference, so it must be built with the salt in
        // force when the link was made.
        const dtPolyRef conRef = encodeOffMeshId(con.salt, static_cast<unsigned int>(c));
        for (int k = 0; k < 2; ++k)
        {
            dtOffMeshEndPoint& end = con.endPoints[k];
            if (!end.attached || end.tileX != x || end.tileY != y)
                continue;
            // prev points at the slot that leads to the current link, so the head and later links
            // are unhooked alike; after a removal it stays put, since the slot already holds the
            // next link.
            int* prev = &con.firstLink;
            while (*prev != -1)
            {
                dtLink& link = m_links[*prev];
                if (link.edge == k)
                {
                    const int index = *prev;
                    removeLinkBetween(link.ref, conRef);
                    *prev = link.next;
                    freeLink(index);
                    continue;
                }
                prev = &link.next;
            }
            // Lets the end attach again when a tile returns to this place.
            end.attached = 0;
        }
    }
}

void dtNavMesh::unconnectOffMeshConnection(int index)
{
    dtOffMeshConnection& con = m_offMesh[index];
    const dtPolyRef conRef = encodeOffMeshId(con.salt, static_cast<unsigned int>(index));
    int link = con.firstLink;
    while (link != -1)
    {
        const int next = m_links[link].next;
        removeLinkBetween(m_links[link].ref, conRef);
        freeLink(link);
        link = next;
    }
    // The attached marks are still set here; removeOffMeshConnection and clearAllOffMeshConnection
    // clear them after the call.
    con.firstLink = -1;
}

dtStatus dtNavMesh::removeOffMeshConnection(dtPolyRef ref)
{
    if (offMeshByRef(ref) == nullptr)
        return DT_FAILURE | DT_INVALID_PARAM;
    const int index = static_cast<int>(decodePolyIdPoly(ref));
    int* prev = &m_firstOffMesh;
    while (*prev != -1 && *prev != index)
        prev = &m_offMesh[*prev].next;
    // A record on the free chain is not removed twice.
    if (*prev != index)
        return DT_FAILURE | DT_INVALID_PARAM;
    // Must come before the salt changes, because the polygons' links still carry the old
    // reference.
    unconnectOffMeshConnection(index);
    dtOffMeshConnection& con = m_offMesh[index];
    *prev = con.next;
    // The salt has 16 bits and skips zero: 65535 goes on to 1.
    unsigned int salt = (con.salt + 1) & 0xffff;
    con.salt = salt == 0 ? 1 : salt;
    con.endPoints[0].attached = con.endPoints[1].attached = 0;
    con.next = m_nextFreeOffMesh;
    m_nextFreeOffMesh = index;
    bumpTimestamp();
    return DT_SUCCESS;
}

void dtNavMesh::clearAllOffMeshConnection()
{
    for (int c = m_firstOffMesh; c != -1;)
    {
        // The record's next is reused below for the free chain, so the way onward is saved first.
        const int next = m_offMesh[c].next;
        unconnectOffMeshConnection(c);
        dtOffMeshConnection& con = m_offMesh[c];
        unsigned int salt = (con.salt + 1) & 0xffff;
        con.salt = salt == 0 ? 1 : salt;
        con.endPoints[0].attached = con.endPoints[1].attached = 0;
        con.next = m_nextFreeOffMesh;
        m_nextFreeOffMesh = c;
        c = next;
    }
    m_firstOffMesh = -1;
}

dtStatus dtNavMesh::getOffMeshConnectionEndPoints(dtPolyRef prevRef, dtPolyRef conRef, float* startPos, float* endPos) const
{
    const dtOffMeshConnection* con = offMeshByRef(conRef);
    if (con == nullptr)
        return DT_FAILURE | DT_INVALID_PARAM;
    for (const dtLink* link = getLink(con->firstLink); link != nullptr; link = getNextLink(link))
    {
        if (link->ref != prevRef)
            continue;
        // The end attached to prevRef becomes the start: coming from the polygon at end 1 gives
        // endPoints[1] as start and endPoints[0] as end. These are the given positions, not the
        // attached ones.
        const int first = link->edge == 0 ? 0 : 1;
        dtVcopy(startPos, con->endPoints[first].pos);
        dtVcopy(endPos, con->endPoints[1 - first].pos);
        return DT_SUCCESS;
    }
    // The reference is valid, but none of its links leads to prevRef; the outputs are untouched.
    return DT_FAILURE;
}

dtStatus dtNavMesh::setOffMeshConnectionCostModifier(dtPolyRef ref, float costModifier)
{
    dtOffMeshConnection* con = getOffMeshConnectionUnsafe(ref);
    if (con == nullptr)
        return DT_FAILURE | DT_INVALID_PARAM;
    con->costModifier = costModifier >= 0.0f ? costModifier : -1.0f;
    bumpTimestamp();
    return DT_SUCCESS;
}

dtStatus dtNavMesh::setOffMeshConnectionFlags(dtPolyRef ref, unsigned int flags)
{
    dtOffMeshConnection* con = getOffMeshConnectionUnsafe(ref);
    if (con == nullptr)
        return DT_FAILURE | DT_INVALID_PARAM;
    con->flags = flags;
    bumpTimestamp();
    return DT_SUCCESS;
}

dtStatus dtNavMesh::getOffMeshConnectionUserId(dtPolyRef ref, unsigned int* userId) const
{
    const dtOffMeshConnection* con = offMeshByRef(ref);
    if (con == nullptr)
        return DT_FAILURE | DT_INVALID_PARAM;
    *userId = con->userId;
    return DT_SUCCESS;
}

const dtOffMeshConnection* dtNavMesh::getFirstOffMeshConnection() const
{
    return m_firstOffMesh != -1 ? &m_offMesh[m_firstOffMesh] : nullptr;
}

// Goes from newest to oldest, as adding puts a record at the head. con must be in use: a free
// record's next leads along the free chain.
const dtOffMeshConnection* dtNavMesh::getNextOffMeshConnection(const dtOffMeshConnection* con) const
{
    return con->next != -1 ? &m_offMesh[con->next] : nullptr;
}
}  // namespace Nav

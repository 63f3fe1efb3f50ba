/*
 * Bakes a scene of cells, gates and objects into bytes, loads such bytes back, and answers
 * visibility questions over the result. BakeTome writes the fields in the order loadFromBuffer
 * reads them, so a change to one needs the same change in the other. A portal query floods from
 * the camera's cell through gates, then leaves its results in the caller's lists and occlusion
 * buffer. Later steps build on these: queryLocalLights and buildMaskShadowCuller take the cluster
 * list, and queryStaticShadowCasters takes the built culler.
 */
#include "External/Occlusion/OcclusionKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <sstream>

namespace Umbra
{
namespace
{
const char kMagic[4] = {'V', 'Z', 'O', 'T'};
const uint32_t kVersion = 1;
// Sizes in the stored form, added up by hand rather than with sizeof: the header is the magic plus
// six u32 (4 + 24), an object is an ID plus six floats (4 + 24), a gate adds two cell indices to
// that (28 + 8), and a cell is a box plus two u32 (24 + 8). The loader's size check depends on
// them matching the Put calls in BakeTome.
const size_t kHeaderSize = 28;
const size_t kObjectSize = 28;
const size_t kGateSize = 36;
const size_t kCellSize = 32;

// A forward cursor over borrowed bytes; the buffer must outlive it. A failed U32 leaves the offset
// where it was, while ReadBox may fail after using up part or all of a box.
class Reader
{
public:
    Reader(const uint8_t* bytes, size_t count) : m_Bytes(bytes), m_Count(count) {}
    bool U32(uint32_t& value)
    {
        // The offset grows only after this check passes, so it never exceeds the count and the
        // unsigned subtraction cannot wrap.
        if (m_Count - m_Offset < 4)
            return false;
        // Built byte by byte, so neither the host's byte order nor the buffer's alignment matters:
        // bytes 01 02 00 00 give 513.
        value = uint32_t(m_Bytes[m_Offset]) | uint32_t(m_Bytes[m_Offset + 1]) << 8 | uint32_t(m_Bytes[m_Offset + 2]) << 16 |
                uint32_t(m_Bytes[m_Offset + 3]) << 24;
        m_Offset += 4;
        return true;
    }
    bool F32(float& value)
    {
        uint32_t bits;
        if (!U32(bits))
            return false;
        memcpy(&value, &bits, 4);
        return true;
    }
    bool ReadBox(Box& box)
    {
        for (float& v : box.min)
            if (!F32(v))
                return false;
        for (float& v : box.max)
            if (!F32(v))
                return false;
        // The finite test has to be explicit, because a NaN would make the min > max comparison
        // false and slip through. Equal min and max pass, so a gate may be a flat rectangle.
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i]) || box.min[i] > box.max[i])
                return false;
        return true;
    }

private:
    const uint8_t* m_Bytes;
    size_t m_Count;
    size_t m_Offset = 0;
};

// The inverse of Reader::U32, low byte first: 513 is written as 01 02 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

void PutBox(std::vector<uint8_t>& out, const Box& box)
{
    for (float v : box.min)
        PutF32(out, v);
    for (float v : box.max)
        PutF32(out, v);
}

// Bounds are inclusive, so a point on a face shared by two cells lies in both.
bool ContainsPoint(const Box& box, const float p[3])
{
    for (int i = 0; i < 3; ++i)
        if (p[i] < box.min[i] || p[i] > box.max[i])
            return false;
    return true;
}

// Scales the whole equation, d included, so the plane stays where it was: (0, 0, 2, 4) becomes
// normal (0, 0, 1) with d = 2.
Plane4 NormalizedPlane(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    Plane4 p;
    // A zero normal gives an all-zero plane instead of a division by zero. BoxInView then computes
    // a distance of 0 for any finite box and rejects nothing by it.
    const float inv = length > 0.0f ? 1.0f / length : 0.0f;
    p.n[0] = a * inv;
    p.n[1] = b * inv;
    p.n[2] = c * inv;
    p.d = d * inv;
    return p;
}
}  // namespace

// ---------------------------------------------------------------------------
// Loading

Tome* TomeLoader::loadFromBuffer(const uint8_t* bytes, size_t count)
{
    // Every path returns this tome, refused or not, so the caller must always hand it to freeTome.
    Tome* tome = new Tome();
    if (bytes == nullptr || count < kHeaderSize || memcmp(bytes, kMagic, 4) != 0)
    {
        tome->m_Status = kTomeWrongFormat;
        return tome;
    }
    Reader reader(bytes + 4, count - 4);
    uint32_t version = 0, size = 0, objects = 0, gates = 0, cells = 0, references = 0;
    // The results of these six reads can be ignored: the header size check above guarantees their
    // 24 bytes.
    reader.U32(version);
    reader.U32(size);
    reader.U32(objects);
    reader.U32(gates);
    reader.U32(cells);
    reader.U32(references);
    if (version != kVersion)
    {
        tome->m_Status = kTomeWrongFormat;
        return tome;
    }
    // 64-bit sums: hostile counts cannot wrap past the size check.
    const uint64_t expected = kHeaderSize + uint64_t(objects) * kObjectSize + uint64_t(gates) * kGateSize +
                              uint64_t(cells) * kCellSize + uint64_t(references) * 4;
    // Both the stated size and the size worked out from the counts must equal the real one. One
    // object, one cell and one reference need 28 + 28 + 32 + 4 = 92 bytes. This comes before the
    // resizes, so the counts cannot ask for arrays out of proportion to the buffer.
    if (size != count || expected != count)
    {
        tome->m_Status = kTomeCorrupt;
        return tome;
    }
    tome->m_Objects.resize(objects);
    tome->m_Gates.resize(gates);
    tome->m_Cells.resize(cells);
    tome->m_References.resize(references);
    // Once this turns false, the && chains below read nothing more; the loops just run out.
    bool ok = true;
    for (TomeObject& object : tome->m_Objects)
        ok = ok && reader.U32(object.userID) && reader.ReadBox(object.box);
    // The queries index per-cell arrays with cellA and cellB without checking again, so the range
    // has to be enforced here.
    for (TomeGate& gate : tome->m_Gates)
        ok = ok && reader.U32(gate.userID) && reader.ReadBox(gate.box) && reader.U32(gate.cellA) && reader.U32(gate.cellB) &&
             gate.cellA < cells && gate.cellB < cells;
    // The sum is taken in 64 bits: a first reference of 0xFFFFFFFF with a count of 2 would wrap to
    // 1 in 32 bits and pass.
    for (TomeCell& cell : tome->m_Cells)
        ok = ok && reader.ReadBox(cell.box) && reader.U32(cell.firstReference) && reader.U32(cell.referenceCount) &&
             uint64_t(cell.firstReference) + cell.referenceCount <= references;
    for (uint32_t& reference : tome->m_References)
        ok = ok && reader.U32(reference) && reference < objects;
    // The arrays may be half filled at this point. Emptying them makes a refused tome report zero
    // cells, gates and objects.
    if (!ok)
    {
        tome->m_Objects.clear();
        tome->m_Gates.clear();
        tome->m_Cells.clear();
        tome->m_References.clear();
        tome->m_Status = kTomeCorrupt;
        return tome;
    }
    // The tome keeps its own copy, so the caller may release its buffer after loading.
    tome->m_Bytes.assign(bytes, bytes + count);
    return tome;
}

void TomeLoader::freeTome(Tome* tome)
{
    delete tome;
}

// ---------------------------------------------------------------------------
// Baking

std::vector<uint8_t> BakeTome(const BakeInput& input, std::string* error)
{
    std::vector<uint8_t> out;
    // Gate indices are checked before anything is written, which gives this mistake its own
    // message instead of the general one at the end.
    for (const TomeGate& gate : input.gates)
        if (gate.cellA >= input.cells.size() || gate.cellB >= input.cells.size())
        {
            if (error != nullptr)
                *error = "a gate names a cell that does not exist";
            return out;
        }
    std::vector<std::vector<uint32_t>> cellObjects(input.cells.size());
    // Touching counts as overlap, so an object on a shared face is listed in both cells. An object
    // that overlaps no cell still gets a record, but nothing refers to it and the portal query
    // cannot output it.
    for (size_t o = 0; o < input.objects.size(); ++o)
        for (size_t c = 0; c < input.cells.size(); ++c)
            if (BoxesOverlap(input.objects[o].box, input.cells[c]))
                cellObjects[c].push_back(static_cast<uint32_t>(o));
    uint32_t references = 0;
    for (const std::vector<uint32_t>& list : cellObjects)
        references += static_cast<uint32_t>(list.size());
    const size_t size = kHeaderSize + input.objects.size() * kObjectSize + input.gates.size() * kGateSize +
                        input.cells.size() * kCellSize + size_t(references) * 4;
    out.insert(out.end(), kMagic, kMagic + 4);
    PutU32(out, kVersion);
    PutU32(out, static_cast<uint32_t>(size));
    PutU32(out, static_cast<uint32_t>(input.objects.size()));
    PutU32(out, static_cast<uint32_t>(input.gates.size()));
    PutU32(out, static_cast<uint32_t>(input.cells.size()));
    PutU32(out, references);
    for (const TomeObject& object : input.objects)
    {
        PutU32(out, object.userID);
        PutBox(out, object.box);
    }
    for (const TomeGate& gate : input.gates)
    {
        PutU32(out, gate.userID);
        PutBox(out, gate.box);
        PutU32(out, gate.cellA);
        PutU32(out, gate.cellB);
    }
    // Running start of each cell's slice of the reference table. Cells with 2, 0 and 3 objects get
    // starts 0, 2 and 2, which holds only because the lists are written below in the same cell
    // order.
    uint32_t first = 0;
    for (size_t c = 0; c < input.cells.size(); ++c)
    {
        PutBox(out, input.cells[c]);
        PutU32(out, first);
        PutU32(out, static_cast<uint32_t>(cellObjects[c].size()));
        first += static_cast<uint32_t>(cellObjects[c].size());
    }
    for (const std::vector<uint32_t>& list : cellObjects)
        for (uint32_t index : list)
            PutU32(out, index);
    // The loader is the one judge of what a tome may hold.
    Tome* check = TomeLoader::loadFromBuffer(out.data(), out.size());
    const bool ok = check->getStatus() == kTomeOk;
    TomeLoader::freeTome(check);
    if (!ok)
    {
        if (error != nullptr)
            *error = "the description gives boxes that are not finite or not ordered";
        out.clear();
    }
    return out;
}

// Appends to the input without clearing it, and lines read before a failing one stay in it. Cell
// indices of gates are not checked here but in BakeTome, so a gate line may come before the cells
// it names.
bool ParseBakeDescription(const std::string& text, BakeInput& input, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Returns false so that a caller can report and leave in one statement. It reads the line
    // number by reference, at the moment of the failure.
    auto fail = [&](const char* what) {
        if (error != nullptr)
            *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line))
    {
        // Blank and comment lines are counted too, so the number in a message matches the text as
        // an editor shows it.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind))
            continue;
        Box box;
        if (kind == "cell")
        {
            if (!(fields >> box.min[0] >> box.min[1] >> box.min[2] >> box.max[0] >> box.max[1] >> box.max[2]))
                return fail("cell: six numbers expected (min x y z, max x y z)");
            input.cells.push_back(box);
        }
        else if (kind == "object")
        {
            TomeObject object;
            if (!(fields >> object.userID >> box.min[0] >> box.min[1] >> box.min[2] >> box.max[0] >> box.max[1] >> box.max[2]))
                return fail("object: a user ID and six numbers expected");
            object.box = box;
            input.objects.push_back(object);
        }
        else if (kind == "gate")
        {
            TomeGate gate;
            // The cell indices come before the box here, while the stored form puts them after it.
            if (!(fields >> gate.userID >> gate.cellA >> gate.cellB >> box.min[0] >> box.min[1] >> box.min[2] >> box.max[0] >>
                  box.max[1] >> box.max[2]))
                return fail("gate: a user ID, two cell indices and six numbers expected");
            gate.box = box;
            input.gates.push_back(gate);
        }
        else
            return fail("unknown line kind (cell, gate or object expected)");
    }
    return true;
}

// ---------------------------------------------------------------------------
// Views and buffers

void GateStateVector::setState(int gate, bool open)
{
    if (gate < 0 || gate >= m_Count)
        return;
    // Eight gates share a byte: gate 10 is bit 2 of byte 1, since 10 >> 3 is 1 and 10 & 7 is 2.
    if (open)
        m_Bits[gate >> 3] |= static_cast<uint8_t>(1u << (gate & 7));
    else
        m_Bits[gate >> 3] &= static_cast<uint8_t>(~(1u << (gate & 7)));
}

// An index out of range reads as closed.
bool GateStateVector::getState(int gate) const
{
    return gate >= 0 && gate < m_Count && (m_Bits[gate >> 3] & (1u << (gate & 7))) != 0;
}

void CameraTransform::set(const float m[16], const float cameraPosition[3])
{
    // Rows of the matrix (element (row, column) at column * 4 + row).
    auto row = [&](int r, int c) { return m[c * 4 + r]; };
    // User planes sit after the six matrix planes and survive a new matrix. setUserClipPlanes may
    // therefore run before or after this, as long as both are done before the view is used.
    const int user = planeCount > 6 ? planeCount - 6 : 0;
    Plane4 kept[10];
    for (int i = 0; i < user && i < 10; ++i)
        kept[i] = planes[6 + i];
    for (int k = 0; k < 3; ++k)
    {
        // Clip space keeps -w <= x <= w, and likewise for y and z. Each side becomes a plane whose
        // inside has n . p + d >= 0. With an identity matrix, k = 0 gives (1, 0, 0) with d = 1,
        // meaning x >= -1, and then (-1, 0, 0) with d = 1, meaning x <= 1.
        planes[2 * k] = NormalizedPlane(row(3, 0) + row(k, 0), row(3, 1) + row(k, 1), row(3, 2) + row(k, 2), row(3, 3) + row(k, 3));
        planes[2 * k + 1] = NormalizedPlane(row(3, 0) - row(k, 0), row(3, 1) - row(k, 1), row(3, 2) - row(k, 2), row(3, 3) - row(k, 3));
    }
    for (int i = 0; i < user && i < 10; ++i)
        planes[6 + i] = kept[i];
    planeCount = 6 + (user < 10 ? user : 10);
    for (int i = 0; i < 3; ++i)
        position[i] = cameraPosition[i];
}

void CameraTransform::setUserClipPlanes(const Plane4* userPlanes, int count)
{
    // Ten is the room left in planes after the first six. A count of 0 removes the user planes.
    count = count < 0 ? 0 : count > 10 ? 10 : count;
    for (int i = 0; i < count; ++i)
        planes[6 + i] = userPlanes[i];
    planeCount = 6 + count;
}

// Errs towards visible: a box is rejected only when it lies wholly behind a single plane, so one
// outside the view near a corner can still pass. With normal (1, 0, 0) and d = -5, a box spanning
// x 2 to 6 gives 6 - 5 = 1 and stays, while 2 to 4 gives -1 and is rejected.
bool BoxInView(const Box& box, const CameraTransform& view)
{
    for (int p = 0; p < view.planeCount; ++p)
    {
        const Plane4& plane = view.planes[p];
        // The box corner farthest along the plane's normal.
        float d = plane.d;
        for (int i = 0; i < 3; ++i)
            d += plane.n[i] * (plane.n[i] >= 0.0f ? box.max[i] : box.min[i]);
        if (d < 0.0f)
            return false;
    }
    return true;
}

// Boxes that merely touch overlap: a max of 1 against a min of 1 is not a gap.
bool BoxesOverlap(const Box& a, const Box& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.max[i] < b.min[i] || b.max[i] < a.min[i])
            return false;
    return true;
}

bool SweptBoxMeets(const Box& a, const float direction[3], const Box& b)
{
    // Per axis the offsets t that keep the two intervals overlapping form one
    // interval; the sweep meets b when their common part reaches t >= 0.
    float lowest = 0.0f;
    float highest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        const float d = direction[i];
        // The smallest and largest shift of a along this axis that still touch b. With a at 0 to 1
        // and b at 5 to 6 they are 4 and 6; a direction of 2 turns them into t from 2 to 3.
        const float from = b.min[i] - a.max[i];
        const float to = b.max[i] - a.min[i];
        // The sweep never moves along this axis, so the boxes must already overlap on it. This
        // also keeps the division below away from zero. With an all-zero direction the whole test
        // becomes BoxesOverlap.
        if (d == 0.0f)
        {
            if (from > 0.0f || to < 0.0f)
                return false;
            continue;
        }
        float t0 = from / d;
        float t1 = to / d;
        // A negative direction reverses the ends: shifts 4 and 6 over -2 give -2 and -3. Swapped,
        // the interval ends at -2, below the starting 0, so a box behind the sweep is a miss.
        if (t0 > t1)
            std::swap(t0, t1);
        lowest = std::max(lowest, t0);
        highest = std::min(highest, t1);
        if (lowest > highest)
            return false;
    }
    return true;
}

int OcclusionBuffer::testAABBVisibility(const float min[3], const float max[3]) const
{
    Box box;
    memcpy(box.min, min, sizeof(box.min));
    memcpy(box.max, max, sizeof(box.max));
    if (!BoxInView(box, view))
        return 0;
    if (tome == nullptr)
        return 1;
    bool inSomeCell = false;
    for (int c = 0; c < tome->getClusterCount(); ++c)
    {
        if (!BoxesOverlap(box, tome->getCell(c).box))
            continue;
        inSomeCell = true;
        // The flags may be fewer than the cells, as after clear(). Cells without a flag count as
        // not reached, so a box that overlaps only such cells tests as hidden.
        if (c < static_cast<int>(reachedCells.size()) && reachedCells[c])
            return 1;
    }
    // Outside the baked scene nothing is known to hide it.
    return inSomeCell ? 0 : 1;
}

// Joins the cells only; this buffer keeps its own tome and view. Both buffers should come from the
// same tome, as the flags are matched by cell index.
void OcclusionBuffer::combine(const OcclusionBuffer& other)
{
    if (reachedCells.size() < other.reachedCells.size())
        reachedCells.resize(other.reachedCells.size(), 0);
    for (size_t i = 0; i < other.reachedCells.size(); ++i)
        reachedCells[i] |= other.reachedCells[i];
}

void OcclusionBuffer::clear()
{
    reachedCells.clear();
}

bool ShadowCullerExt::isAABBActive(const float min[3], const float max[3]) const
{
    if (!built || tome == nullptr)
        return true;
    Box box;
    memcpy(box.min, min, sizeof(box.min));
    memcpy(box.max, max, sizeof(box.max));
    bool inSomeCell = false;
    for (int c = 0; c < tome->getClusterCount(); ++c)
    {
        const Box& cell = tome->getCell(c).box;
        // Kept up to date across all cells, because "in no cell" is known only once the loop has
        // ended.
        inSomeCell = inSomeCell || BoxesOverlap(box, cell);
        if (c < static_cast<int>(reachedCells.size()) && reachedCells[c] && SweptBoxMeets(box, direction, cell))
            return true;
    }
    if (!inSomeCell)
        return true;
    // Reached only by a box that lies in some cell but whose sweep met no reached cell; a receiver
    // can still keep it.
    for (const Box& receiver : receivers)
        if (SweptBoxMeets(box, direction, receiver))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Queries

int QueryExt::reachCells(const CameraTransform& camera, std::vector<uint8_t>& reached) const
{
    // Needs a non-null tome, which queryPortalVisibility checks before calling.
    const int cells = m_Tome->getClusterCount();
    reached.assign(static_cast<size_t>(cells), 0);
    int start = -1;
    // Where cells overlap or share a face, the lowest index holding the camera wins.
    for (int c = 0; c < cells && start < 0; ++c)
        if (ContainsPoint(m_Tome->getCell(c).box, camera.position))
            start = c;
    if (start < 0)
        return kQueryOutsideScene;
    std::vector<int> queue(1, start);
    reached[start] = 1;
    // The queue grows while it is walked, so it is indexed and its size read again on each turn;
    // iterators would break when push_back reallocates.
    for (size_t q = 0; q < queue.size(); ++q)
    {
        const uint32_t cell = static_cast<uint32_t>(queue[q]);
        for (int g = 0; g < m_Tome->getGateCount(); ++g)
        {
            const TomeGate& gate = m_Tome->getGate(g);
            if (gate.cellA != cell && gate.cellB != cell)
                continue;
            // Gates start closed in a zeroed block; without a block every gate is open.
            if (m_Gates != nullptr && !m_Gates->getState(g))
                continue;
            // Each gate is tested against the full camera view, not a view narrowed by the gates
            // already passed, so more cells may be reached than are truly seen.
            if (!BoxInView(gate.box, camera))
                continue;
            // Gates work both ways: whichever end is not the current cell is the neighbour.
            const uint32_t other = gate.cellA == cell ? gate.cellB : gate.cellA;
            if (!reached[other])
            {
                // Marked on entering the queue, not on leaving it, so a cell is queued once and
                // loops of gates come to an end.
                reached[other] = 1;
                queue.push_back(static_cast<int>(other));
            }
        }
    }
    return kQueryOk;
}

int QueryExt::queryPortalVisibility(uint32_t, Visibility& visibility, const CameraTransform& camera, float, float, int jobIndex,
                                    int jobCount) const
{
    if (m_Tome == nullptr || jobCount <= 0 || jobIndex < 0 || jobIndex >= jobCount || visibility.getOutputObjects() == nullptr)
        return kQueryBadArguments;
    OcclusionBuffer* buffer = visibility.getOutputBuffer();
    std::vector<uint8_t> reached;
    const int result = reachCells(camera, reached);
    // Leaves before any output is touched, so the lists and buffer still hold their earlier
    // contents. The caller must check the result before reading them.
    if (result != kQueryOk)
        return result;
    if (buffer != nullptr)
    {
        buffer->tome = m_Tome;
        buffer->view = camera;
        buffer->reachedCells = reached;
    }
    IndexList& objects = *visibility.getOutputObjects();
    IndexList* clusters = visibility.getOutputClusters();
    objects.setSize(0);
    if (clusters != nullptr)
        clusters->setSize(0);
    // Stops an object listed in several of this job's cells from being output twice. It is local
    // to the call, so it knows nothing of other jobs.
    std::vector<uint8_t> written(static_cast<size_t>(m_Tome->getObjectCount()), 0);
    // With jobCount 3, job 1 takes cells 1, 4, 7 and so on.
    for (int c = jobIndex; c < m_Tome->getClusterCount(); c += jobCount)
    {
        if (!reached[c])
            continue;
        if (clusters != nullptr && !clusters->push(static_cast<uint32_t>(c)))
            return kQueryOutOfMemory;
        const TomeCell& cell = m_Tome->getCell(c);
        for (uint32_t r = 0; r < cell.referenceCount; ++r)
        {
            const uint32_t object = m_Tome->getReference(cell.firstReference + r);
            if (written[object] || !BoxInView(m_Tome->getObjectBox(static_cast<int>(object)), camera))
                continue;
            written[object] = 1;
            // The list receives object indices, not user IDs. When it is full, what was already
            // written stays in it.
            if (!objects.push(object))
                return kQueryOutOfMemory;
        }
    }
    return kQueryOk;
}

// The entries of lights must be valid indices into spheres, and those of clusters valid cells of
// this tome; neither is checked.
int QueryExt::queryLocalLights(IndexList& lights, const SphereLight* spheres, const IndexList& clusters) const
{
    int kept = 0;
    for (int i = 0; i < lights.getSize(); ++i)
    {
        const uint32_t light = lights.getPtr()[i];
        const SphereLight& s = spheres[light];
        Box box;
        for (int k = 0; k < 3; ++k)
        {
            // The sphere is widened to its bounding box, so a light that only reaches a cell with
            // a box corner is kept.
            box.min[k] = s.center[k] - s.radius;
            box.max[k] = s.center[k] + s.radius;
        }
        bool touches = false;
        for (int c = 0; c < clusters.getSize() && !touches; ++c)
            touches = BoxesOverlap(box, m_Tome->getCell(static_cast<int>(clusters.getPtr()[c])).box);
        // Compacts in place: kept never passes i, so no unread entry is overwritten. If 7 fails in
        // 4, 7, 9, the list becomes 4, 9 with size 2.
        if (touches)
            lights.getPtr()[kept++] = light;
    }
    lights.setSize(kept);
    return kQueryOk;
}

int QueryExt::queryStaticShadowCasters(const ShadowCullerExt& culler, IndexList& out, int jobIndex, int jobCount) const
{
    if (m_Tome == nullptr || jobCount <= 0)
        return kQueryBadArguments;
    // Appends to out without resetting its size, so the caller empties the list first if needed.
    // The jobs split objects rather than cells, so with jobIndex from 0 to jobCount - 1 no object
    // is handled by two jobs.
    for (int o = jobIndex; o < m_Tome->getObjectCount(); o += jobCount)
    {
        const Box& box = m_Tome->getObjectBox(o);
        if (culler.isAABBActive(box.min, box.max) && !out.push(static_cast<uint32_t>(o)))
            return kQueryOutOfMemory;
    }
    return kQueryOk;
}

int QueryExt::buildMaskShadowCuller(ShadowCullerExt& culler, const Visibility& visibility, const float direction[3],
                                    const float* receiverPoints, int receiverCount) const
{
    // Only the pointer is kept, so the tome must outlive the culler.
    culler.tome = m_Tome;
    for (int k = 0; k < 3; ++k)
        culler.direction[k] = direction != nullptr ? direction[k] : 0.0f;
    culler.receivers.clear();
    for (int r = 0; receiverPoints != nullptr && r < receiverCount; ++r)
    {
        Box box;
        // Receiver r takes floats 6r to 6r + 5: for r = 2, min starts at 12 and max at 15.
        memcpy(box.min, receiverPoints + 6 * r, sizeof(box.min));
        memcpy(box.max, receiverPoints + 6 * r + 3, sizeof(box.max));
        culler.receivers.push_back(box);
    }
    culler.reachedCells.assign(static_cast<size_t>(m_Tome != nullptr ? m_Tome->getClusterCount() : 0), 0);
    // The reached cells come from the cluster list, not the occlusion buffer. Without a list no
    // cell is marked, and a list written by one job of several marks only that job's cells.
    if (const IndexList* clusters = visibility.getOutputClusters())
        for (int c = 0; c < clusters->getSize(); ++c)
            if (clusters->getPtr()[c] < culler.reachedCells.size())
                culler.reachedCells[clusters->getPtr()[c]] = 1;
    // From here on isAABBActive really culls instead of answering true for every box.
    culler.built = true;
    return kQueryOk;
}
}  // namespace Umbra

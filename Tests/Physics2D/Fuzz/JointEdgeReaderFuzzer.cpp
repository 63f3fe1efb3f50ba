// Reads arbitrary bytes as the stored fields of an edge collider, a constant
// force or one of the five joints (distance, spring, hinge, slider, wheel),
// through the streamed reader in both byte orders with the classes' own field
// transfers over stand-ins of their members (this build has no object model:
// object references stay numbers). The first byte picks the class; the rest
// is its stored form, after the behaviour's head where the class has one.
//
// Whatever the bytes, the read must stay inside them (the address sanitizer
// watches an allocation of exactly their size) and build no array longer
// than the bytes could fill. A read object, written back and read again,
// comes back the same. The load-time repairs must leave only values the
// physics library accepts, and repairing twice changes nothing. Stored edge
// points, welded as a chain is built, must pass the library's own chain checks
// and build a chain of one edge fewer than the points kept.
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_edge_shape.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Physics2D/Physics2DStoredForm.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

using namespace Physics2DStoredForm;

namespace
{
// Reports a broken rule by aborting, which the fuzzer records as a crash together with the input
// that caused it. Unlike assert, it stays active in builds that define NDEBUG.
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "JointEdgeReaderFuzzer: %s\n", what);
        abort();
    }
}

// Compares bits, not values. Arbitrary bytes often decode to NaN, which is unequal to itself under
// ==, so an exact round trip would look like a mismatch. In return 0.0 and -0.0 count as different
// here.
bool SameFloat(float a, float b)
{
    return memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameVector(const Vector2f& a, const Vector2f& b)
{
    return SameFloat(a.x, b.x) && SameFloat(a.y, b.y);
}

bool SameMotor(const JointMotor2D& a, const JointMotor2D& b)
{
    return SameFloat(a.m_MotorSpeed, b.m_MotorSpeed) && SameFloat(a.m_MaximumMotorForce, b.m_MaximumMotorForce);
}

// Both ends are inclusive. NaN fails both comparisons and so counts as out of range, which lets
// the Acceptable methods do without a separate NaN test.
bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}

// The speed may have either sign, as a motor can turn both ways, while the force limit must not be
// negative.
bool LibraryMotor(const JointMotor2D& motor)
{
    return InRange(motor.m_MotorSpeed, -kMaxJointValue, kMaxJointValue) && InRange(motor.m_MaximumMotorForce, 0.0f, kMaxJointValue);
}

// A stored object reference: file and path identifiers.
struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    // One template serves both reading and writing, so the order of the calls is the stored
    // layout: the 32-bit file identifier, then the 64-bit path identifier.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
    bool operator==(const Reference& other) const { return fileID == other.fileID && pathID == other.pathID; }
};

// The component's owner and the behaviour's enabled flag.
struct BehaviourHead
{
    Reference gameObject;
    // Kept as a raw byte, not a bool, so a stored value such as 7 stays 7 and must come back as 7.
    uint8_t enabled = 1;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // Accounts for the padding after the one-byte flag. Without it the fields that follow the
        // head would be taken from the wrong offset.
        transfer.Align();
    }
    bool operator==(const BehaviourHead& other) const { return gameObject == other.gameObject && enabled == other.enabled; }
};

// The one kind without a behaviour head: its stored form starts directly with the edge fields. Its
// Repair and Acceptable are trivial, as the points are examined by BuildChain instead.
struct StoredEdge
{
    dynamic_array<Vector2f> points{kMemTempAlloc};
    static const char* GetTypeString() { return "EdgeCollider2D"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEdgeFields(transfer, points);
    }
    // The sizes are compared first, so memcmp never runs past the shorter array. Empty arrays are
    // equal without calling it, since data() may then be null. Like SameFloat, this compares bits,
    // so NaN coordinates match themselves.
    bool operator==(const StoredEdge& other) const
    {
        return points.size() == other.points.size() &&
               (points.size() == 0 || memcmp(points.data(), other.points.data(), points.size() * sizeof(Vector2f)) == 0);
    }
    // Does nothing, but must exist because ReadArbitraryBytes calls Repair and Acceptable on every
    // kind alike.
    void Repair() {}
    bool Acceptable() const { return true; }
};

struct StoredConstantForce
{
    BehaviourHead head;
    Vector2f force{0.0f, 0.0f}, relativeForce{0.0f, 0.0f};
    float torque = 0.0f;
    static const char* GetTypeString() { return "ConstantForce2D"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(head, "Head");
        TransferConstantForceFields(transfer, force, relativeForce, torque);
    }
    bool operator==(const StoredConstantForce& other) const
    {
        return head == other.head && SameVector(force, other.force) && SameVector(relativeForce, other.relativeForce) &&
               SameFloat(torque, other.torque);
    }
    void Repair() { RepairConstantForce(force, relativeForce, torque); }
    // Asks only for finite values. Unlike the joint settings, forces and torque have no upper
    // bound here.
    bool Acceptable() const { return FiniteVector(force) && FiniteVector(relativeForce) && std::isfinite(torque); }
};

// The joint base's and the anchored base's fields, shared by the five kinds.
struct StoredAnchoredJoint
{
    BehaviourHead head;
    bool enableCollision = false;
    Reference connectedBody;
    Vector2f anchor{0.0f, 0.0f}, connectedAnchor{0.0f, 0.0f};
    // Each joint calls this before transferring its own fields, so the shared part always comes
    // first in the stored bytes. The order inside matters too: head, collision flag and connected
    // body, then the anchors.
    template<class TransferFunction>
    void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(head, "Head");
        TransferJointFields(transfer, enableCollision, connectedBody);
        TransferAnchoredFields(transfer, anchor, connectedAnchor);
    }
    // Compares every field that TransferBase moves. A field added there needs a comparison here,
    // or its loss in a round trip would go unnoticed.
    bool SameBase(const StoredAnchoredJoint& other) const
    {
        return head == other.head && enableCollision == other.enableCollision && connectedBody == other.connectedBody &&
               SameVector(anchor, other.anchor) && SameVector(connectedAnchor, other.connectedAnchor);
    }
    void RepairBase() { RepairAnchors(anchor, connectedAnchor); }
    bool AcceptableBase() const { return FiniteVector(anchor) && FiniteVector(connectedAnchor); }
};

struct StoredDistanceJoint : StoredAnchoredJoint
{
    float distance = 1.0f;
    bool maxDistanceOnly = false;
    static const char* GetTypeString() { return "DistanceJoint2D"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferDistanceFields(transfer, distance, maxDistanceOnly);
    }
    bool operator==(const StoredDistanceJoint& other) const
    {
        return SameBase(other) && SameFloat(distance, other.distance) && maxDistanceOnly == other.maxDistanceOnly;
    }
    // The shared anchors and the joint's own values are repaired separately. Acceptable tests both
    // parts, so leaving out either call would let bad input through to that check.
    void Repair()
    {
        RepairBase();
        RepairDistance(distance);
    }
    // The distance has a lower bound of its own, kMinJointDistance, in place of the zero used for
    // other magnitudes.
    bool Acceptable() const { return AcceptableBase() && InRange(distance, kMinJointDistance, kMaxJointValue); }
};

struct StoredSpringJoint : StoredAnchoredJoint
{
    float distance = 1.0f, dampingRatio = 0.0f, frequency = 1.0f;
    static const char* GetTypeString() { return "SpringJoint2D"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferSpringFields(transfer, distance, dampingRatio, frequency);
    }
    bool operator==(const StoredSpringJoint& other) const
    {
        return SameBase(other) && SameFloat(distance, other.distance) && SameFloat(dampingRatio, other.dampingRatio) &&
               SameFloat(frequency, other.frequency);
    }
    void Repair()
    {
        RepairBase();
        RepairSpring(distance, dampingRatio, frequency);
    }
    // The damping ratio is a fraction with both ends allowed: 0 and 1 pass, 1.5 does not. The
    // frequency may be zero but not negative.
    bool Acceptable() const
    {
        return AcceptableBase() && InRange(distance, kMinJointDistance, kMaxJointValue) && InRange(dampingRatio, 0.0f, 1.0f) &&
               InRange(frequency, 0.0f, kMaxJointValue);
    }
};

struct StoredHingeJoint : StoredAnchoredJoint
{
    bool useMotor = false, useLimits = false;
    JointMotor2D motor;
    JointAngleLimits2D limits;
    static const char* GetTypeString() { return "HingeJoint2D"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferHingeFields(transfer, useMotor, motor, useLimits, limits);
    }
    bool operator==(const StoredHingeJoint& other) const
    {
        return SameBase(other) && useMotor == other.useMotor && useLimits == other.useLimits && SameMotor(motor, other.motor) &&
               SameFloat(limits.m_LowerAngle, other.limits.m_LowerAngle) && SameFloat(limits.m_UpperAngle, other.limits.m_UpperAngle);
    }
    void Repair()
    {
        RepairBase();
        RepairHinge(motor, limits);
    }
    // Each angle is held to the range on its own, with no demand on their order: a lower angle of
    // 90 with an upper of 10 passes if both lie within kMaxJointValue. The slider is stricter.
    bool Acceptable() const
    {
        return AcceptableBase() && LibraryMotor(motor) && InRange(limits.m_LowerAngle, -kMaxJointValue, kMaxJointValue) &&
               InRange(limits.m_UpperAngle, -kMaxJointValue, kMaxJointValue);
    }
};

struct StoredSliderJoint : StoredAnchoredJoint
{
    float angle = 0.0f;
    bool useMotor = false, useLimits = false;
    JointMotor2D motor;
    JointTranslationLimits2D limits;
    static const char* GetTypeString() { return "SliderJoint2D"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferSliderFields(transfer, angle, useMotor, motor, useLimits, limits);
    }
    bool operator==(const StoredSliderJoint& other) const
    {
        return SameBase(other) && SameFloat(angle, other.angle) && useMotor == other.useMotor && useLimits == other.useLimits &&
               SameMotor(motor, other.motor) && SameFloat(limits.m_LowerTranslation, other.limits.m_LowerTranslation) &&
               SameFloat(limits.m_UpperTranslation, other.limits.m_UpperTranslation);
    }
    void Repair()
    {
        RepairBase();
        RepairSlider(angle, motor, limits);
    }
    // The upper translation is tested against the lower one as its minimum, so the pair must be in
    // order: lower 3 with upper 1 is refused, while equal limits pass.
    bool Acceptable() const
    {
        return AcceptableBase() && LibraryMotor(motor) && InRange(angle, -kMaxJointValue, kMaxJointValue) &&
               InRange(limits.m_LowerTranslation, -kMaxJointValue, kMaxJointValue) &&
               InRange(limits.m_UpperTranslation, limits.m_LowerTranslation, kMaxJointValue);
    }
};

struct StoredWheelJoint : StoredAnchoredJoint
{
    JointSuspension2D suspension;
    bool useMotor = false;
    JointMotor2D motor;
    static const char* GetTypeString() { return "WheelJoint2D"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferWheelFields(transfer, suspension, useMotor, motor);
    }
    bool operator==(const StoredWheelJoint& other) const
    {
        return SameBase(other) && useMotor == other.useMotor && SameMotor(motor, other.motor) &&
               SameFloat(suspension.m_DampingRatio, other.suspension.m_DampingRatio) &&
               SameFloat(suspension.m_Frequency, other.suspension.m_Frequency) && SameFloat(suspension.m_Angle, other.suspension.m_Angle);
    }
    void Repair()
    {
        RepairBase();
        RepairWheel(suspension, motor);
    }
    bool Acceptable() const
    {
        return AcceptableBase() && LibraryMotor(motor) && InRange(suspension.m_DampingRatio, 0.0f, 1.0f) &&
               InRange(suspension.m_Frequency, 0.0f, kMaxJointValue) && InRange(suspension.m_Angle, -kMaxJointValue, kMaxJointValue);
    }
};

// The chain the edge collider builds from its stored points (at the origin,
// without offset), held against the checks the library asserts on.
void BuildChain(const StoredEdge& edge)
{
    // Has room for every stored point, the case in which none is welded away. Only the first count
    // entries are meaningful afterwards.
    std::vector<b2Vec2> kept(edge.points.size());
    int count = 0;
    // Each call gets the number of points kept so far and returns the new number, so count can
    // fall behind i when points are welded.
    for (size_t i = 0; i < edge.points.size(); ++i)
        count = WeldEdgePoint(b2Vec2(edge.points[i].x, edge.points[i].y), kept.data(), count);
    // Tests neighbours with the strict comparison of squared lengths that the library uses. With a
    // slop of 0.005, for instance, the squared distance must exceed 0.000025. A NaN coordinate
    // fails the comparison and is reported too. With fewer than two points the loop does not run.
    for (int i = 1; i < count; ++i)
        Check(b2DistanceSquared(kept[i - 1], kept[i]) > b2_linearSlop * b2_linearSlop, "welded chain points closer than the library allows");
    // A chain needs at least two vertices. Ending with fewer is a valid outcome for arbitrary
    // points, not a failure.
    if (count < 2)
        return;
    b2Vec2 previous, next;
    // On false no chain is built, and previous and next are not used.
    if (!EdgeGhostPoints(kept.data(), count, previous, next))
        return;
    b2ChainShape chain;
    chain.CreateChain(kept.data(), count, previous, next);
    // An open chain has one edge between each pair of neighbours: four kept points give three
    // edges.
    Check(chain.GetChildCount() == count - 1, "a chain of the wrong edge count");
    b2EdgeShape child;
    // Edges count from zero, so the last of count - 1 edges is count - 2; with two points that is
    // edge 0. Its m_vertex3 is the ghost vertex beyond the chain's end, which the library copies
    // from next, so exact equality is expected.
    chain.GetChildEdge(&child, count - 2);
    Check(child.m_vertex3.x == next.x && child.m_vertex3.y == next.y, "the last edge lost its ghost vertex");
}

// Runs one class through every check in one byte order. The sequence matters: the round trip is
// compared on the values as read, and only then is the object repaired and tested.
template<bool kSwap, class Stored>
void ReadArbitraryBytes(const std::vector<uint8_t>& input)
{
    FuzzResetLoggedErrors();
    Stored stored;
    const ReadResult result = ReadFromBytes<kSwap>(input, stored);
    if (!result.outOfBounds)
        Check(result.endPosition <= input.size(), "a read ended past the data without being out of bounds");
    // Only StoredEdge has points, so the branch must be resolved at compile time for the other
    // kinds to build. It comes before the out-of-bounds return, so points from a truncated read
    // are also checked and built into a chain.
    if constexpr (std::is_same<Stored, StoredEdge>::value)
    {
        // A loose bound: a point takes eight bytes, so 40 bytes hold at most five points, yet up
        // to 40 would pass. It still catches a length taken from the data without regard to its
        // size.
        Check(stored.points.size() <= input.size(), "an array longer than the bytes could fill");
        BuildChain(stored);
    }
    // Input that ended too early leaves an incompletely read object, so neither the round trip nor
    // the repair is demanded of it.
    if (result.outOfBounds)
        return;
    const std::vector<uint8_t> written = WriteToBytes<kSwap>(stored);
    Stored again;
    const ReadResult reread = ReadFromBytes<kSwap>(written, again);
    // The second read must consume exactly what was written. The written bytes are not compared
    // with the input, which may carry trailing bytes that the class never reads.
    Check(!reread.outOfBounds && reread.endPosition == written.size(), "a stored object does not read back whole");
    Check(stored == again, "a stored object reads back different");
    stored.Repair();
    Check(stored.Acceptable(), "a repaired object holds a value the library refuses");
    // The copy is taken after the first repair, so the comparison shows what the second one
    // changes. It is bitwise, so even 0.0 turning into -0.0 would be reported.
    Stored twice = stored;
    twice.Repair();
    Check(stored == twice, "a second repair changed a repaired object");
}

// The remainder makes every byte value pick a class: 9 gives 2, the distance joint. The default
// case covers only remainder 6. The numbers must agree with those in WriteSeeds, or the seeds
// would be read as the wrong class.
template<bool kSwap>
void ReadKind(uint8_t kind, const std::vector<uint8_t>& input)
{
    switch (kind % 7)
    {
    case 0: ReadArbitraryBytes<kSwap, StoredEdge>(input); break;
    case 1: ReadArbitraryBytes<kSwap, StoredConstantForce>(input); break;
    case 2: ReadArbitraryBytes<kSwap, StoredDistanceJoint>(input); break;
    case 3: ReadArbitraryBytes<kSwap, StoredSpringJoint>(input); break;
    case 4: ReadArbitraryBytes<kSwap, StoredHingeJoint>(input); break;
    case 5: ReadArbitraryBytes<kSwap, StoredSliderJoint>(input); break;
    default: ReadArbitraryBytes<kSwap, StoredWheelJoint>(input); break;
    }
}

// Puts the kind in front of the stored form, matching how LLVMFuzzerTestOneInput splits its input.
// Kind 0 goes to seed-0-native or seed-0-swapped. The folder must exist already, as fopen creates
// none.
template<bool kSwap, class Stored>
void WriteSeed(const char* folder, uint8_t kind, Stored& seed)
{
    std::vector<uint8_t> bytes = WriteToBytes<kSwap>(seed);
    bytes.insert(bytes.begin(), kind);
    const std::string path = std::string(folder) + "/seed-" + std::to_string(kind) + (kSwap ? "-swapped" : "-native");
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

// Writes one well-formed object per kind, so fuzzing can start from complete layouts. Most fields
// keep their defaults, with one or two set to something else.
template<bool kSwap>
void WriteSeeds(const char* folder)
{
    StoredEdge edge;
    // Neighbouring points lie more than two units apart and not on one line, giving a chain with
    // bends.
    for (const Vector2f& p : {Vector2f(-3, 0), Vector2f(0, -1), Vector2f(3, 0), Vector2f(4, 2)})
        edge.points.push_back(p);
    WriteSeed<kSwap>(folder, 0, edge);
    StoredConstantForce force;
    force.force = Vector2f(1, 2);
    force.torque = 30;
    WriteSeed<kSwap>(folder, 1, force);
    StoredDistanceJoint distance;
    distance.connectedBody.pathID = 7;
    WriteSeed<kSwap>(folder, 2, distance);
    StoredSpringJoint spring;
    spring.anchor = Vector2f(0.5f, 0);
    WriteSeed<kSwap>(folder, 3, spring);
    StoredHingeJoint hinge;
    hinge.useLimits = true;
    WriteSeed<kSwap>(folder, 4, hinge);
    StoredSliderJoint slider;
    slider.limits.m_UpperTranslation = 2;
    WriteSeed<kSwap>(folder, 5, slider);
    StoredWheelJoint wheel;
    wheel.useMotor = true;
    WriteSeed<kSwap>(folder, 6, wheel);
}
}  // namespace

// The fuzzing engine calls this once, before any input. Seeds are written only if the environment
// variable names a folder, in both byte orders.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeeds<false>(folder);
        WriteSeeds<true>(folder);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no class to pick. A single byte is enough: the class then
    // reads from empty input.
    if (size == 0)
        return 0;
    const std::vector<uint8_t> input(data + 1, data + size);
    // The same bytes are read in both orders, so a seed written for one order serves as malformed
    // input for the other.
    ReadKind<false>(data[0], input);
    ReadKind<true>(data[0], input);
    return 0;
}

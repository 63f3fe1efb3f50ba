/*
 * Checks the macros that define a global interface pointer with its getter and setter, in a plain
 * and an atomic form. The slots are globals shared by the tests, which expect them to be null at
 * the start, so each test clears what it sets. That also keeps a slot from pointing at a service
 * on the stack of a finished test.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/InterfaceSlot.h"

namespace
{
class ISlotTestService
{
public:
    virtual int Answer() const = 0;

protected:
    // Protected and not virtual: a service cannot be deleted through the interface, so a slot's
    // user cannot destroy what it points to.
    ~ISlotTestService() {}
};

class SlotTestService : public ISlotTestService
{
public:
    explicit SlotTestService(int answer) : m_Answer(answer) {}
    int Answer() const override { return m_Answer; }

private:
    int m_Answer;
};
}  // namespace

// Declared in a namespace and defined by qualified names, as slots of the
// engine's namespaces are.
namespace SlotTests
{
ISlotTestService* GetPlainSlotTestService();
void SetPlainSlotTestService(ISlotTestService* service);
ISlotTestService* GetOtherPlainSlotTestService();
void SetOtherPlainSlotTestService(ISlotTestService* service);
ISlotTestService* GetAtomicSlotTestService();
void SetAtomicSlotTestService(ISlotTestService* service);
}

// Used at global scope with qualified accessor names, so the functions belong to SlotTests while
// the storage variable is reached below without a qualifier.
VEZOD_INTERFACE_SLOT(ISlotTestService, s_PlainSlotTestService, SlotTests::GetPlainSlotTestService, SlotTests::SetPlainSlotTestService);
VEZOD_INTERFACE_SLOT(ISlotTestService, s_OtherPlainSlotTestService, SlotTests::GetOtherPlainSlotTestService,
                     SlotTests::SetOtherPlainSlotTestService);
VEZOD_ATOMIC_INTERFACE_SLOT(ISlotTestService, s_AtomicSlotTestService, SlotTests::GetAtomicSlotTestService, SlotTests::SetAtomicSlotTestService);

namespace
{
struct SlotCase
{
    const char* name;
    ISlotTestService* (*get)();
    void (*set)(ISlotTestService*);
    // Reads the variable itself, past the getter, to show that the setter stores into the named
    // storage. The atomic variable needs load(), hence one lambda for each form.
    ISlotTestService* (*storage)();
};

const SlotCase kSlotCases[] = {
    {"plain", &SlotTests::GetPlainSlotTestService, &SlotTests::SetPlainSlotTestService, [] { return s_PlainSlotTestService; }},
    {"atomic", &SlotTests::GetAtomicSlotTestService, &SlotTests::SetAtomicSlotTestService, [] { return s_AtomicSlotTestService.load(); }},
};
}  // namespace

TEST(InterfaceSlot, IsNullUntilSetAndAgainOnceCleared)
{
    for (const SlotCase& slot : kSlotCases)
    {
        SCOPED_TRACE(slot.name);
        EXPECT_EQ(nullptr, slot.get());
        EXPECT_EQ(nullptr, slot.storage());

        SlotTestService service(42);
        slot.set(&service);
        ASSERT_EQ(&service, slot.get());
        EXPECT_EQ(&service, slot.storage());
        EXPECT_EQ(42, slot.get()->Answer());

        // Clears the slot before service goes out of scope at the end of this pass.
        slot.set(nullptr);
        EXPECT_EQ(nullptr, slot.get());
        EXPECT_EQ(nullptr, slot.storage());
    }
}

TEST(InterfaceSlot, SlotsOfOneInterfaceAreIndependent)
{
    SlotTestService first(1);
    SlotTestService second(2);
    SlotTests::SetPlainSlotTestService(&first);
    // All three slots share one interface type, so storage keyed by type instead of by slot would
    // show first here.
    EXPECT_EQ(nullptr, SlotTests::GetOtherPlainSlotTestService());
    EXPECT_EQ(nullptr, SlotTests::GetAtomicSlotTestService());

    SlotTests::SetOtherPlainSlotTestService(&second);
    EXPECT_EQ(1, SlotTests::GetPlainSlotTestService()->Answer());
    EXPECT_EQ(2, SlotTests::GetOtherPlainSlotTestService()->Answer());

    SlotTests::SetPlainSlotTestService(nullptr);
    EXPECT_EQ(nullptr, SlotTests::GetPlainSlotTestService());
    // Clearing one slot must leave its neighbour's pointer alone.
    EXPECT_EQ(&second, SlotTests::GetOtherPlainSlotTestService());
    SlotTests::SetOtherPlainSlotTestService(nullptr);
}

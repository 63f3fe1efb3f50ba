#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/InterfaceSlot.h"

namespace
{
class ISlotTestService
{
public:
    virtual int Answer() const = 0;

protected:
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

// Two slots of one interface, in a namespace with qualified definitions as
// the headers' declarations in namespaces are defined.
namespace SlotTests
{
ISlotTestService* GetFirstSlotTestService();
void SetFirstSlotTestService(ISlotTestService* service);
ISlotTestService* GetSecondSlotTestService();
void SetSecondSlotTestService(ISlotTestService* service);
}

VEZOD_INTERFACE_SLOT(ISlotTestService, s_FirstSlotTestService, SlotTests::GetFirstSlotTestService, SlotTests::SetFirstSlotTestService);
VEZOD_INTERFACE_SLOT(ISlotTestService, s_SecondSlotTestService, SlotTests::GetSecondSlotTestService, SlotTests::SetSecondSlotTestService);

TEST(InterfaceSlot, IsNullUntilSetAndAgainOnceCleared)
{
    EXPECT_EQ(nullptr, SlotTests::GetFirstSlotTestService());
    EXPECT_EQ(nullptr, s_FirstSlotTestService);

    SlotTestService service(42);
    SlotTests::SetFirstSlotTestService(&service);
    ASSERT_EQ(&service, SlotTests::GetFirstSlotTestService());
    EXPECT_EQ(&service, s_FirstSlotTestService);
    EXPECT_EQ(42, SlotTests::GetFirstSlotTestService()->Answer());

    SlotTests::SetFirstSlotTestService(nullptr);
    EXPECT_EQ(nullptr, SlotTests::GetFirstSlotTestService());
    EXPECT_EQ(nullptr, s_FirstSlotTestService);
}

TEST(InterfaceSlot, SlotsOfOneInterfaceAreIndependent)
{
    SlotTestService first(1);
    SlotTestService second(2);
    SlotTests::SetFirstSlotTestService(&first);
    EXPECT_EQ(nullptr, SlotTests::GetSecondSlotTestService());

    SlotTests::SetSecondSlotTestService(&second);
    EXPECT_EQ(1, SlotTests::GetFirstSlotTestService()->Answer());
    EXPECT_EQ(2, SlotTests::GetSecondSlotTestService()->Answer());

    SlotTests::SetFirstSlotTestService(nullptr);
    EXPECT_EQ(nullptr, SlotTests::GetFirstSlotTestService());
    EXPECT_EQ(&second, SlotTests::GetSecondSlotTestService());
    SlotTests::SetSecondSlotTestService(nullptr);
}

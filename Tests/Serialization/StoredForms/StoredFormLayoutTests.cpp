// Every class of the stored-form tables, laid out by hand from its field list
// and read by the player's streamed reader (StoredFormLayout.h).
#include <gtest/gtest.h>

#include <string>

#include "Tests/Serialization/StoredForms/StoredFormEnvironment.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

namespace
{
class StoredFormLayouts : public ::testing::TestWithParam<const StoredForm::StoredFormClass*>
{
};

TEST_P(StoredFormLayouts, TheStreamedReaderReadsExactlyTheLaidOutFields)
{
    StoredForm::StartRuntime();
    StoredForm::CheckStoredForm(*GetParam());
}

INSTANTIATE_TEST_SUITE_P(Classes, StoredFormLayouts, ::testing::ValuesIn(StoredForm::Registry()),
                         [](const ::testing::TestParamInfo<const StoredForm::StoredFormClass*>& info) {
                             return std::string(info.param->name);
                         });
}  // namespace

// The texts of procedural materials: presets written from the inputs and read
// back line by line (round trip, the reader's tolerance and what it skips),
// generated textures found by name, and the inputs' "visibleIf" expressions
// against a table of cases with the message each error logs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Tests/Substance/SubstanceTestSupport.h"

using namespace substancetest;

namespace
{
class SubstanceTextTest : public SubstanceClassTest
{
protected:
    // The inputs replace whatever the material held after MakeMaterial, so a test's list is the
    // complete set, and its order is the one presets are written in.
    ProceduralMaterial* MaterialWith(const std::vector<SubstanceInput>& inputs)
    {
        ProceduralMaterial* material = MakeMaterial({MakeBakedTexture()}, MakeArchive(), kLoadGenerate);
        material->GetInputs() = inputs;
        return material;
    }
    // Fills at most four scalars and ignores further values; scalars without a value keep what a
    // new SubstanceInput holds. The internal type is the one that chooses the value layout in a
    // preset, while the type marks things such as booleans for the visibility expressions.
    static SubstanceInput Named(const char* name, int internalType, std::vector<float> value, int type = 1, uint32_t uid = 0)
    {
        SubstanceInput input = Input(name, type, internalType, 0, 0, false);
        for (size_t i = 0; i < value.size() && i < 4; ++i)
            input.value.scalar[i] = value[i];
        input.internalIdentifier = uid;
        return input;
    }
};
}  // namespace

// ---- Presets ----

TEST_F(SubstanceTextTest, APresetIsWrittenInInputOrderWithEveryValueLayout)
{
    // Seven inputs give five lines: a name with a quote or a line break is left out. The "type"
    // attribute is the internal type, so tint, made with type 6 and internal type 2, is written as
    // 2.
    ProceduralMaterial* material = MaterialWith({Named("gloss", 0, {0.5f}, 1, 11), Named("tint", 2, {1, 0.25f, -2}, 6, 12), Named("count", 4, {3.9f}, 1, 13),
                                                 Named("tiles", 9, {-2.7f, 4, 5}, 1, 14), Named("picture", 5, {}, 8, 15),
                                                 Named("bad\"name", 0, {1}, 1, 16), Named("two\nlines", 0, {1}, 1, 17)});
    // Integer layouts drop the fraction toward zero, so 3.9 becomes 3 and -2.7 becomes -2, where
    // rounding down would give -3. Floats have six decimals, and the picture keeps its line with
    // an empty value.
    EXPECT_EQ("<sbspresets formatversion=\"1.0\" count=\"1\">\n"
              " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n"
              " <presetinput identifier=\"gloss\" uid=\"11\" type=\"0\" value=\"0.500000\"/>\n"
              " <presetinput identifier=\"tint\" uid=\"12\" type=\"2\" value=\"1.000000,0.250000,-2.000000\"/>\n"
              " <presetinput identifier=\"count\" uid=\"13\" type=\"4\" value=\"3\"/>\n"
              " <presetinput identifier=\"tiles\" uid=\"14\" type=\"9\" value=\"-2,4,5\"/>\n"
              " <presetinput identifier=\"picture\" uid=\"15\" type=\"5\" value=\"\"/>\n"
              " </sbspreset>\n"
              "</sbspresets>\n",
              material->GetPreset());
}

TEST_F(SubstanceTextTest, APresetReadBackRestoresNumbersAndLeavesTheRestAlone)
{
    SubstanceInput normal = Named("$normalformat", 4, {1});
    SubstanceInput size = Named("$outputsize", 8, {9, 9});
    ProceduralMaterial* material = MaterialWith({Named("gloss", 0, {0.123456789f}), Named("tint", 3, {0.1f, 0.2f, 0.3f, 0.4f}), Named("count", 4, {7}),
                                                 Named("tiles", 8, {2, 3}), Named("picture", 5, {}), normal, size, Named("mytype", 0, {0.75f})});
    // The text has to be taken before the loop below overwrites the inputs. The marker 42 occurs
    // in no original value, so a scalar still at 42 afterwards was not touched by the preset.
    const std::string preset = material->GetPreset();
    // Every value changed, then the preset applied.
    for (SubstanceInput& input : material->GetInputs())
        for (float& scalar : input.value.scalar)
            scalar = 42;
    EXPECT_TRUE(material->SetPreset(preset));
    // The preset holds six decimals, so 0.123456789 comes back as 0.123457 and not as the original
    // number.
    EXPECT_FLOAT_EQ(0.123457f, material->GetSubstanceFloat("gloss"));
    EXPECT_EQ(Vector4f(0.1f, 0.2f, 0.3f, 0.4f), material->GetSubstanceVector("tint"));
    EXPECT_EQ(7.0f, material->GetSubstanceFloat("count"));
    // A two-component line sets two scalars and leaves the other two at the marker.
    EXPECT_EQ(Vector4f(2, 3, 42, 42), material->GetSubstanceVector("tiles"));
    // Never set from a preset: images, the normal format, the output size, and
    // a name holding "type", whose attribute search stops inside the name.
    EXPECT_EQ(42.0f, material->GetSubstanceFloat("picture"));
    EXPECT_EQ(42.0f, material->GetSubstanceFloat("$normalformat"));
    EXPECT_EQ(Vector4f(42, 42, 42, 42), material->GetSubstanceVector("$outputsize"));
    EXPECT_EQ(42.0f, material->GetSubstanceFloat("mytype"));
}

TEST_F(SubstanceTextTest, TheReaderSkipsWhatDoesNotFitAndNeedsItsHeader)
{
    ProceduralMaterial* material = MaterialWith({Named("gloss", 0, {0.5f}), Named("shift", 1, {1, 1})});
    const std::string header = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    // Every line carries uid 0, which is also the uid of both inputs here. The "rough" case
    // therefore shows that an equal uid is not enough to match an input of another name.
    auto line = [](const char* name, int type, const char* value) {
        return Format(" <presetinput identifier=\"%s\" uid=\"0\" type=\"%d\" value=\"%s\"/>\n", name, type, value);
    };
    struct Case
    {
        const char* what;
        std::string text;
        // Depends on the header only: a preset whose lines are all skipped is still accepted.
        bool accepted;
        float gloss;
        Vector4f shift;
    };
    // A line is applied only when its type and its number of values both fit the input. Text that
    // does not start with a number still counts as one value and sets 0, whereas "2," gives one
    // piece for a float2 and changes nothing. Lines after the closing tag are not read.
    const Case cases[] = {
        {"no header (the first line is the preset's)", " <sbspreset pkgurl=\"\">\n" + line("gloss", 0, "0.25"), false, 0.5f, Vector4f(1, 1, 0, 0)},
        {"the header alone", header, true, 0.5f, Vector4f(1, 1, 0, 0)},
        {"a float2 line for a float", header + line("gloss", 1, "0.25,0.5"), true, 0.5f, Vector4f(1, 1, 0, 0)},
        {"two values for a float", header + line("gloss", 0, "0.25,0.5"), true, 0.5f, Vector4f(1, 1, 0, 0)},
        {"one value for a float2", header + line("shift", 1, "3"), true, 0.5f, Vector4f(1, 1, 0, 0)},
        {"a leading number", header + line("gloss", 0, "0.75abc"), true, 0.75f, Vector4f(1, 1, 0, 0)},
        {"no number", header + line("gloss", 0, "abc"), true, 0.0f, Vector4f(1, 1, 0, 0)},
        {"an empty piece", header + line("shift", 1, "2,"), true, 0.5f, Vector4f(1, 1, 0, 0)},
        {"an unknown input", header + line("rough", 0, "0.25"), true, 0.5f, Vector4f(1, 1, 0, 0)},
        {"after the closing line", header + " </sbspreset>\n" + line("gloss", 0, "0.25"), true, 0.5f, Vector4f(1, 1, 0, 0)},
        {"a carriage return stays in the line", header + " <presetinput identifier=\"shift\" type=\"1\" value=\"4,5\"/>\r\n", true, 0.5f, Vector4f(4, 5, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // The cases share one material, so both inputs return to their starting values first;
        // otherwise an accepted line would show up in the next case. The fresh SubstanceValue
        // supplies the two trailing zeros that each expected shift has.
        material->GetInputs()[0].value.scalar[0] = 0.5f;
        material->GetInputs()[1].value = SubstanceValue();
        material->GetInputs()[1].value.scalar[0] = material->GetInputs()[1].value.scalar[1] = 1;
        EXPECT_EQ(c.accepted, material->SetPreset(c.text)) << c.what;
        EXPECT_EQ(c.gloss, material->GetSubstanceFloat("gloss")) << c.what;
        EXPECT_EQ(c.shift, material->GetSubstanceVector("shift")) << c.what;
    }
    std::vector<std::string> values;
    // An empty piece between commas is kept, so "1,,2" gives three, but a trailing comma adds
    // none, so "1," gives one. Empty quotes and a value without quotes both give zero.
    EXPECT_EQ(3, ProceduralPreset_parseValues(values, "value", "x value=\"1,,2\""));
    EXPECT_EQ((std::vector<std::string>{"1", "", "2"}), values);
    EXPECT_EQ(1, ProceduralPreset_parseValues(values, "value", "value=\"1,\""));
    EXPECT_EQ(0, ProceduralPreset_parseValues(values, "value", "value=\"\""));
    EXPECT_EQ(0, ProceduralPreset_parseValues(values, "value", "value=1"));
}

TEST_F(SubstanceTextTest, GeneratedTexturesAreFoundByTheirExactName)
{
    ProceduralTexture* texture = MakeBakedTexture();
    ProceduralMaterial* material = MakeMaterial({texture}, MakeArchive(), kLoadGenerate);
    EXPECT_EQ(texture, material->GetGeneratedTexture("Bricks_Diffuse"));
    // The lookup is case sensitive, and a name that no texture has gives null.
    EXPECT_EQ(nullptr, material->GetGeneratedTexture("bricks_diffuse"));
    EXPECT_EQ(nullptr, material->GetGeneratedTexture("Bricks_Normal"));
}

// ---- Visibility expressions ----

TEST_F(SubstanceTextTest, VisibleIfExpressionsAnswerAsTheirTableSays)
{
    // The inputs cover a scalar, booleans, a three-component color and a NaN. "subject" is the one
    // whose expression is evaluated; it is an input of the same material as those the expressions
    // name.
    std::vector<SubstanceInput> inputs = {Named("a", 0, {0.25f}), Named("b", 0, {1}, kInputBoolean), Named("flag", 0, {0}, kInputBoolean),
                                          Named("color", 2, {0.1f, 0.2f, 0.7f}), Named("Mode", 0, {2}), Named("Flag", 0, {0}, kInputBoolean),
                                          Named("nan", 0, {std::numeric_limits<float>::quiet_NaN()}), Named("subject", 0, {0})};
    ProceduralMaterial* material = MaterialWith(inputs);
    const std::string prefix = "ProceduralInput VisibleIf evaluator error: ";
    // Three characters longer than the 127 a name may have, so exactly "nnn" is left over for the
    // last case.
    const std::string longName(130, 'n');
    struct Case
    {
        std::string expression;
        bool visible;
        // Empty when nothing may be logged; otherwise the complete text after the prefix.
        std::string message;
    };
    // A result of zero hides the input and anything else shows it: "1 - -2" is 3 and "-1 + 1" is
    // 0. Subtraction groups from the left, so "3 - 1 - 2" is 0; from the right it would be 4 and
    // visible. Every case that logs an error leaves the input visible. An unknown input and a
    // division by zero are visible too, but silent.
    const Case cases[] = {
        {"", true, ""},
        {"  \t ", true, ""},
        {"input.a > 0.5 || input.b", true, ""},
        {"input.a > 0.5 || input.flag", false, ""},
        {"1 - -2", true, ""},
        {"-1 + 1", false, ""},
        {"2 * 3 == 6", true, ""},
        {"1 < 2 == 1", true, ""},
        {"3 - 1 - 2", false, ""},
        {"false", false, ""},
        {"trueX", true, "unrecognized token at the end of the visibleIf expression: X"},
        {"!!input.flag", true, "not enough operands during RPN evaluation."},
        {"- -1", true, "not enough operands during RPN evaluation."},
        {"(input.a", true, "unrecognized operand during RPN evaluation."},
        {"input.a)", true, "mismatched parentheses."},
        {"()", true, "empty stack at the end of RPN evaluation."},
        {"input.color.w", true, "component w does not exist for input color."},
        {"input.color.z > 0.6", true, ""},
        {"input.color.y > 0.6", false, ""},
        {"input[\"unknown\"]", true, ""},
        {"input[\"abc", true, "unrecognized token at the end of the visibleIf expression: input[\"abc"},
        {"true false", true, "too many operands left in the stack at the end of RPN evaluation."},
        {"input.a = 1", true, "unrecognized token at the end of the visibleIf expression:  = 1"},
        {"1 / 0", true, ""},
        {"input[\"Mode\"] == 2 && !input.Flag", true, ""},
        {"input[\"Mode\"] == 1 && !input.Flag", false, ""},
        {"input.nan == input.nan", false, ""},
        {"input.nan != input.nan", true, ""},
        {"input.nan > 0 || input.nan <= 0", false, ""},
        {"[input.a >= 0.25] && (input.a <= 0.25)", true, ""},
        // A name past 127 characters ends there; the rest is the next token.
        {"input." + longName, true, "unrecognized token at the end of the visibleIf expression: nnn"},
    };
    for (const Case& c : cases)
    {
        material->FindSubstanceInput("subject")->visibleIf = c.expression;
        // A new capture for each case starts with an empty list, so the count below belongs to
        // this expression alone. It is made before the evaluation, whose messages it has to catch.
        LogCapture log;
        EXPECT_EQ(c.visible, material->IsProceduralInputVisible("subject")) << c.expression;
        if (c.message.empty())
            EXPECT_TRUE(log.Entries().empty()) << c.expression << ": " << (log.Entries().empty() ? "" : log.Entries()[0].message);
        else
        {
            // Stops the test here if the count is wrong, since the next line reads the first
            // entry.
            ASSERT_EQ(1u, log.Entries().size()) << c.expression;
            EXPECT_EQ(prefix + c.message, log.Entries()[0].message) << c.expression;
        }
    }
}

TEST_F(SubstanceTextTest, LongExpressionsEvaluateAndLongMessagesAreCut)
{
    ProceduralMaterial* material = MaterialWith({Named("a", 0, {1}), Named("subject", 0, {0})});
    // A reference into the material's own inputs, so each assignment below changes what the next
    // evaluation reads.
    SubstanceInput& subject = *material->FindSubstanceInput("subject");
    // 10,001 tokens: 5,000 additions of 1 to input.a, then a comparison.
    std::string sum = "input.a";
    // Starting from 1, the 5,000 additions give 5001, which a float holds exactly. Comparing with
    // 5001 and then 5000 shows that the whole sum was evaluated, as a dropped term would change
    // both answers.
    for (int i = 0; i < 5000; ++i)
        sum += " + 1";
    subject.visibleIf = sum + " == 5001";
    EXPECT_TRUE(material->IsProceduralInputVisible("subject"));
    subject.visibleIf = sum + " == 5000";
    EXPECT_FALSE(material->IsProceduralInputVisible("subject"));
    // 10,000 prefix signs before a number: the first has no operand.
    subject.visibleIf = std::string(10000, '-') + "1";
    // Made only now, so the two sums above run without a capture.
    LogCapture log;
    EXPECT_TRUE(material->IsProceduralInputVisible("subject"));
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("not enough operands"));
    // 10,000 unmatched groups, then an unknown token with a long tail.
    subject.visibleIf = std::string(10000, '(') + "1";
    // Drops the message about the signs. For the open groups only the visible result is checked,
    // not what they log.
    log.Clear();
    EXPECT_TRUE(material->IsProceduralInputVisible("subject"));
    subject.visibleIf = "1 ? " + std::string(5000, 'x');
    // Without this, messages from the open groups would spoil the count of one below.
    log.Clear();
    EXPECT_TRUE(material->IsProceduralInputVisible("subject"));
    ASSERT_EQ(1u, log.Entries().size());
    // The leftover text alone has over 5,000 characters, so this length shows that the message was
    // cut and still logged once.
    EXPECT_EQ(1022u, log.Entries()[0].message.size());
}

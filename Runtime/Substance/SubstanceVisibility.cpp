// The evaluator of the inputs' "visibleIf" expressions: a small boolean
// language over the values of a material's other inputs, which comes with the
// graph. The text is scanned into tokens (with fixed scan formats: they are
// the grammar), put in postfix order with an operator stack, and evaluated on
// a value stack with the inputs' current values. An empty text is visible,
// and so is every text that fails: each failure logs one message and answers
// true. Nothing is kept between calls.
//
// The expression is data from a file: the name buffer is sized from the
// width in the scan format (127 characters and the terminator), and the
// formats are never built at run time.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Substance/ProceduralMaterial.h"

namespace
{
// For boolean and number nodes the value sits in the node itself; for inputs and operators the op
// field says which component or which operation is meant.
enum NodeKind : int32_t
{
    kBoolean = 0,
    kNumber = 1,
    kInput = 2,
    kOperator = 3
};

// The order matters: Evaluate treats kOr to kDivide as binary and kNegate to kNot as prefix
// operators by range, and kOperatorPrecedence is indexed by these codes. Codes from kComponentX up
// are component selectors of input nodes, 17 for x to 20 for w, so a new operator cannot simply be
// appended after it.
enum Operator : int32_t
{
    kOr = 0,
    kAnd = 1,
    kEqual = 2,
    kNotEqual = 3,
    kGreater = 4,
    kGreaterEqual = 5,
    kLess = 6,
    kLessEqual = 7,
    kAdd = 8,
    kSubtract = 9,
    kMultiply = 10,
    kDivide = 11,
    kNegate = 12,
    kPlus = 13,
    kNot = 14,
    kOpenGroup = 15,
    kCloseGroup = 16,
    kComponentX = 17
};

// Indexed by Operator; a higher number binds tighter, so || is loosest and the prefix operators
// bind tighter than * and /. The entries for the groups and the component codes are not compared,
// because Order handles groups separately and sends inputs straight to the output.
const int kOperatorPrecedence[] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 8, 8};

// One token of the expression, used for the postfix queue, the operator stack and the value stack
// alike. The input pointer is borrowed from the material, which must outlive the node.
struct Node
{
    // Decides which of the other fields means anything.
    NodeKind kind;
    // An Operator code for operators, kComponentX plus a zero-based component index for inputs,
    // and 0 for literals.
    int32_t op;
    bool boolean;
    float number;
    const SubstanceInput* input;
};

Node MakeBoolean(bool value)
{
    return {kBoolean, 0, value, 0.0f, nullptr};
}
Node MakeNumber(float value)
{
    return {kNumber, 0, false, value, nullptr};
}
Node MakeOperator(int32_t op)
{
    return {kOperator, op, false, 0.0f, nullptr};
}

const char kPrefix[] = "ProceduralInput VisibleIf evaluator error: ";

// Only logs; the caller must still return false itself to end the evaluation.
void Fail(const char* text)
{
    ErrorString((std::string(kPrefix) + text).c_str());
}

// Unlike Fail this does not end the evaluation: the conversions that call it go on with true or 1.
void Warn(const char* text)
{
    WarningString((std::string(kPrefix) + text).c_str());
}

// The messages that carry text of the expression go through a buffer of 1023
// bytes, so they are cut at 1022 characters.
void FailWithText(const char* format, const char* text)
{
    char buffer[1023];
    snprintf(buffer, sizeof(buffer), format, text);
    ErrorString(buffer);
}

void FailWithComponent(char component, const char* name)
{
    char buffer[1023];
    snprintf(buffer, sizeof(buffer), "%scomponent %c does not exist for input %s.", kPrefix, component, name);
    ErrorString(buffer);
}

// Number of values an input of this internal type holds, the upper limit for a component selector:
// types 0 to 3 give 1 to 4, type 4 gives 1, and 8 to 10 give 2 to 4. Any other type gives 0, so
// even .x is refused on it.
int ComponentCount(int internalType)
{
    switch (internalType)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return internalType + 1;
        case 4:
            return 1;
        case 8:
        case 9:
        case 10:
            return internalType - 6;
        default:
            return 0;
    }
}

// Truth of a value-stack node: a number is true unless it equals zero. Evaluate turns inputs into
// booleans or numbers before pushing them, so the warning branches are fallbacks for nodes that
// should not be on that stack.
bool ToBool(const Node& node)
{
    switch (node.kind)
    {
        case kBoolean:
            return node.boolean;
        case kNumber:
            return node.number != 0.0f;
        case kInput:
            Warn("ProceduralInput token should have been converted to bool already.");
            return true;
        case kOperator:
            Warn("converting an operator to a bool is not supported.");
            return true;
        default:
            Warn("unknown operator type during to-bool conversion.");
            return true;
    }
}

// Booleans count as 1 and 0, which lets arithmetic and comparisons mix the two kinds: true == 1
// holds, and true + true is 2.
float ToNumber(const Node& node)
{
    switch (node.kind)
    {
        case kBoolean:
            return node.boolean ? 1.0f : 0.0f;
        case kNumber:
            return node.number;
        case kInput:
            Warn("ProceduralInput token should have been converted to float already.");
            return 1.0f;
        case kOperator:
            Warn("converting an operator to a float is not supported.");
            return 1.0f;
        default:
            Warn("unknown operator type during to-bool conversion.");
            return 1.0f;
    }
}

// Tells the normal end of the text from an unknown token once no scan format matches.
bool OnlyWhiteSpace(const char* text)
{
    for (; *text != '\0'; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != '\v' && *text != '\f')
            return false;
    return true;
}

// Scans the text into the output queue, ordering operators through the stack,
// and counts the tokens. False after a logged error.
bool Order(const ProceduralMaterial& material, const char* text, std::deque<Node>& output, size_t& tokens)
{
    tokens = 0;
    // Operators wait here until their right operand is out. For "input.a > 2 && !input.b" the
    // output becomes a, 2, >, b, !, &&: the && pushes out the tighter >, while ! stays above &&
    // until the end.
    std::deque<Node> operators;
    // Acting as if an open group came first makes a sign at the very start a prefix, as in "-1 <
    // input.a".
    Node previous = MakeOperator(kOpenGroup);
    const char* at = text;
    for (;;)
    {
        Node token;
        // %n writes the length only if the scan gets that far, so this is set back to -1 before
        // every further attempt; otherwise the length of an earlier, rejected scan could be taken.
        int consumed = -1;
        // Each buffer is one character longer than the width in its format, for the terminator.
        char one[2] = {0, 0};
        char two[3] = {0, 0, 0};
        char word[6] = {0};
        float number = 0.0f;
        char name[128] = {0};
        // Signs must be tried before numbers, because %f would take "-3" whole and "5-3" would
        // become two operands with no operator between them.
        if (sscanf(at, "%1s%n", one, &consumed) == 1 && (one[0] == '-' || one[0] == '+'))
            token = MakeOperator(one[0] == '-' ? kSubtract : kAdd);
        else if ((consumed = -1, sscanf(at, "%f%n", &number, &consumed) == 1) && consumed > 0)
            token = MakeNumber(number);
        else if ((consumed = -1, sscanf(at, "%2s%n", two, &consumed) == 1) &&
                 (!std::strcmp(two, "||") || !std::strcmp(two, "&&") || !std::strcmp(two, "==") || !std::strcmp(two, "!=") || !std::strcmp(two, ">=") ||
                  !std::strcmp(two, "<=")))
        {
            // Two-character operators are tried before single ones, or ">=" would be read as ">"
            // followed by a stray "=". The two arrays run in parallel.
            const int32_t codes[] = {kOr, kAnd, kEqual, kNotEqual, kGreaterEqual, kLessEqual};
            const char* names[] = {"||", "&&", "==", "!=", ">=", "<="};
            int32_t code = kOr;
            for (int i = 0; i < 6; ++i)
                if (!std::strcmp(two, names[i]))
                    code = codes[i];
            token = MakeOperator(code);
        }
        else if ((consumed = -1, sscanf(at, "%1s%n", one, &consumed) == 1) && std::strchr("([)]!<>*/", one[0]) != nullptr && one[0] != '\0')
        {
            switch (one[0])
            {
                // Round and square brackets give the same codes, so the evaluator does not tell
                // them apart.
                case '(':
                case '[':
                    token = MakeOperator(kOpenGroup);
                    break;
                case ')':
                case ']':
                    token = MakeOperator(kCloseGroup);
                    break;
                case '!':
                    token = MakeOperator(kNot);
                    break;
                case '<':
                    token = MakeOperator(kLess);
                    break;
                case '>':
                    token = MakeOperator(kGreater);
                    break;
                case '*':
                    token = MakeOperator(kMultiply);
                    break;
                default:
                    token = MakeOperator(kDivide);
                    break;
            }
        }
        else if (((consumed = -1, sscanf(at, " input[\"%127[a-zA-Z0-9_$]\"]%n", name, &consumed)) == 1 && consumed > 0) ||
                 ((consumed = -1, sscanf(at, " input.%127[a-zA-Z0-9_$]%n", name, &consumed)) == 1 && consumed > 0))
        {
            // The scan returns 1 as soon as the name is read, even if the closing quote and
            // bracket are missing; the positive length checked above proves that the whole form
            // matched. A name the material does not have counts as true.
            const SubstanceInput* input = material.FindSubstanceInput(name);
            if (input == nullptr)
                token = MakeBoolean(true);
            else
            {
                // Without a selector the first component is used.
                token = {kInput, kComponentX, false, 0.0f, input};
                char component[2] = {0, 0};
                int selector = -1;
                // The selector must follow the name directly, since this format starts with a dot
                // and skips no white space before it.
                if (sscanf(at + consumed, ".%1[xyzw]%n", component, &selector) == 1 && selector > 0)
                {
                    // One-based position. The letter w comes before x in the character set and
                    // needs its own case; y gives 'y' - 'x' + 1 = 2. An input of internal type 2
                    // has three components, so .w, position 4, fails here.
                    const int position = component[0] == 'w' ? 4 : component[0] - 'x' + 1;
                    if (position > ComponentCount(input->internalType))
                    {
                        FailWithComponent(component[0], name);
                        return false;
                    }
                    // Evaluate subtracts kComponentX again to index the values: .y is stored as 18
                    // and reads index 1.
                    token.op = kComponentX + position - 1;
                    consumed += selector;
                }
            }
        }
        else if ((consumed = -1, sscanf(at, "%4s%n", word, &consumed) == 1) && !std::strncmp(word, "true", 4))
            token = MakeBoolean(true);
        else if ((consumed = -1, sscanf(at, "%5s%n", word, &consumed) == 1) && !std::strncmp(word, "false", 5))
            token = MakeBoolean(false);
        else
        {
            // No format matched: either the text is used up, or the rest is unknown and is quoted
            // in the error.
            if (OnlyWhiteSpace(at))
                break;
            FailWithText("ProceduralInput VisibleIf evaluator error: unrecognized token at the end of the visibleIf expression: %s", at);
            return false;
        }
        // The length includes any white space the scan skipped before the token.
        at += consumed;
        ++tokens;
        // A sign after an operator (other than a closing group) is a prefix.
        if (token.kind == kOperator && (token.op == kAdd || token.op == kSubtract) && previous.kind == kOperator && previous.op != kCloseGroup)
            token.op = token.op == kAdd ? kPlus : kNegate;
        // Stored after the sign was reclassified. In "2 - -3" the first minus follows a number and
        // stays a subtraction, the second follows an operator and becomes a negation, giving 5.
        previous = token;
        if (token.kind != kOperator)
            output.push_back(token);
        else if (token.op == kOpenGroup)
            operators.push_back(token);
        else if (token.op == kCloseGroup)
        {
            // A closing group completes everything since its opening one, so those operators go
            // out now; the opening marker itself is dropped below.
            while (!operators.empty() && operators.back().op != kOpenGroup)
            {
                output.push_back(operators.back());
                operators.pop_back();
            }
            // The stack ran out without an opening group, so this closing one has no partner.
            if (operators.empty())
            {
                Fail("mismatched parentheses.");
                return false;
            }
            operators.pop_back();
        }
        else
        {
            // Popping on equal precedence makes binary operators group to the left: "8 - 3 - 2"
            // gives 3, not 7. An open group stops the loop, which keeps outer operators waiting
            // until the group closes.
            while (!operators.empty() && operators.back().op != kOpenGroup && kOperatorPrecedence[operators.back().op] >= kOperatorPrecedence[token.op])
            {
                output.push_back(operators.back());
                operators.pop_back();
            }
            operators.push_back(token);
        }
    }
    // An opening group left unclosed is also moved out here; Evaluate then rejects it as an
    // unrecognized operand.
    while (!operators.empty())
    {
        output.push_back(operators.back());
        operators.pop_back();
    }
    return true;
}

// The postfix sequence's value; false after a logged error.
bool Evaluate(const std::deque<Node>& postfix, bool& answer)
{
    // Holds booleans and numbers only, as inputs are replaced by their current values when they
    // are pushed.
    std::deque<Node> values;
    for (const Node& node : postfix)
    {
        if (node.kind == kBoolean || node.kind == kNumber)
        {
            values.push_back(node);
            continue;
        }
        if (node.kind == kInput)
        {
            const SubstanceInput& input = *node.input;
            // A boolean input is read from its first value whatever the selector; other inputs use
            // the component stored in op.
            if (input.type == kInputBoolean)
                values.push_back(MakeBoolean(input.value.scalar[0] != 0.0f));
            else
                values.push_back(MakeNumber(input.value.scalar[node.op - kComponentX]));
            continue;
        }
        const int32_t op = node.op;
        if (op >= kOr && op <= kDivide)
        {
            if (values.size() < 2)
            {
                Fail("not enough operands during RPN evaluation.");
                return false;
            }
            // The right operand was pushed last and so comes off first; swapping the two would
            // turn "7 - 2" into -5.
            const Node right = values.back();
            values.pop_back();
            const Node left = values.back();
            values.pop_back();
            switch (op)
            {
                case kOr:
                    values.push_back(MakeBoolean(ToBool(left) || ToBool(right)));
                    break;
                case kAnd:
                    values.push_back(MakeBoolean(ToBool(left) && ToBool(right)));
                    break;
                case kEqual:
                    values.push_back(MakeBoolean(ToNumber(left) == ToNumber(right)));
                    break;
                case kNotEqual:
                    values.push_back(MakeBoolean(ToNumber(left) != ToNumber(right)));
                    break;
                case kGreater:
                    values.push_back(MakeBoolean(ToNumber(left) > ToNumber(right)));
                    break;
                case kGreaterEqual:
                    values.push_back(MakeBoolean(ToNumber(left) >= ToNumber(right)));
                    break;
                case kLess:
                    values.push_back(MakeBoolean(ToNumber(left) < ToNumber(right)));
                    break;
                case kLessEqual:
                    values.push_back(MakeBoolean(ToNumber(left) <= ToNumber(right)));
                    break;
                case kAdd:
                    values.push_back(MakeNumber(ToNumber(left) + ToNumber(right)));
                    break;
                case kSubtract:
                    values.push_back(MakeNumber(ToNumber(left) - ToNumber(right)));
                    break;
                case kMultiply:
                    values.push_back(MakeNumber(ToNumber(left) * ToNumber(right)));
                    break;
                default:
                    // With IEEE floats a zero divisor gives infinity or NaN, and ToBool takes both
                    // as true.
                    values.push_back(MakeNumber(ToNumber(left) / ToNumber(right)));
                    break;
            }
            continue;
        }
        if (op >= kNegate && op <= kNot)
        {
            if (values.empty())
            {
                Fail("not enough operands during RPN evaluation.");
                return false;
            }
            const Node operand = values.back();
            values.pop_back();
            if (op == kNot)
                values.push_back(MakeBoolean(!ToBool(operand)));
            else
                values.push_back(MakeNumber(op == kNegate ? -ToNumber(operand) : ToNumber(operand)));
            continue;
        }
        Fail("unrecognized operand during RPN evaluation.");
        return false;
    }
    // Reached by an expression such as "()", which has tokens but leaves nothing in the postfix
    // queue.
    if (values.empty())
    {
        Fail("empty stack at the end of RPN evaluation.");
        return false;
    }
    // Operands with no operator between them, as in "1 2", end up here.
    if (values.size() > 1)
    {
        Fail("too many operands left in the stack at the end of RPN evaluation.");
        return false;
    }
    answer = ToBool(values.back());
    return true;
}
}  // namespace

// Ties the steps together: find the input, order its expression, evaluate it. A null material, an
// unknown name and every failure answer true, so a broken expression shows the input rather than
// hiding it.
bool IsProceduralInputVisible(const ProceduralMaterial* material, const std::string& name)
{
    if (material == nullptr)
        return true;
    const SubstanceInput* input = material->FindSubstanceInput(name);
    if (input == nullptr || input->visibleIf.empty())
        return true;
    std::deque<Node> postfix;
    size_t tokens = 0;
    if (!Order(*material, input->visibleIf.c_str(), postfix, tokens))
        return true;
    // Only white space: no token, nothing to say.
    if (tokens == 0)
        return true;
    bool answer = true;
    if (!Evaluate(postfix, answer))
        return true;
    return answer;
}

bool ProceduralMaterial::IsProceduralInputVisible(const std::string& name) const
{
    const std::string copy = name;
    // The leading :: is required: inside the class the plain name finds this one-parameter member
    // instead of the free function.
    return ::IsProceduralInputVisible(this, copy);
}

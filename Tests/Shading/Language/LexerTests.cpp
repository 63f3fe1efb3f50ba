// The scanner: keywords in any case and by condition, numbers, property
// references, longest match then first rule, line counting (line ends, #LINE,
// strings, comments, the colour-material mode), the #warning and #error
// directives, and the inputs that end the token stream.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/Language/ShaderParser.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    std::vector<Rizuzev::ScannedToken> LexTokens(const std::string& text, ShaderErrors* errors = nullptr)
    {
        ShaderErrors local;
        std::vector<Rizuzev::ScannedToken> tokens;
        Rizuzev::ScanShaderTokens(text.data(), text.size(), tokens, errors ? *errors : local);
        return tokens;
    }

    // NAME, NAME(value) or 'c' per token, separated by blanks.
    std::string LexDescribe(const std::string& text, ShaderErrors* errors = nullptr)
    {
        std::string description;
        for (const Rizuzev::ScannedToken& token : LexTokens(text, errors))
        {
            if (!description.empty())
                description += ' ';
            if (const char* name = Rizuzev::GetTokenName(token.code))
            {
                description += name;
                if (token.code >= 344 && token.code <= 346)
                    description += "(" + token.text + ")";
                else if (token.code == 347)
                    description += Format("(%g)", token.number);
                else if (token.code >= 348)
                    description += Format("(%d)", token.value);
            }
            else if (token.code > 32 && token.code < 127)
                description += Format("'%c'", token.code);
            else
                description += Format("#%d", token.code);
        }
        return description;
    }

    int LastTokenLine(const std::string& text)
    {
        const std::vector<Rizuzev::ScannedToken> tokens = LexTokens(text);
        return tokens.empty() ? -1 : tokens.back().line;
    }

    struct LexCase
    {
        const char* text;
        const char* tokens;
    };
}

TEST(RizuzevLexer, TokenCodesFollowTheLanguageOrder)
{
    const struct
    {
        int code;
        const char* name;
    } cases[] = {
        {258, "SHADER"}, {269, "COLORMASK"}, {270, "SEPARATESPECULAR"}, {305, "PROGRAM"}, {329, "REF"}, {343, "STENCIL_ZFAILBACK"},
        {344, "IDENTIFIER"}, {347, "NUMBER"}, {348, "CULLMODE"}, {359, "STENCILOP"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Rizuzev::GetTokenName(c.code), c.name) << c.code;
    EXPECT_EQ(Rizuzev::GetTokenName(257), nullptr);
    EXPECT_EQ(Rizuzev::GetTokenName(360), nullptr);
    EXPECT_EQ(Rizuzev::GetTokenName('{'), nullptr);
}

TEST(RizuzevLexer, WordsNumbersAndReferences)
{
    const LexCase cases[] = {
        {"SUBSHADER subshader SubShader SubShaderX", "SUBSHADER SUBSHADER SUBSHADER IDENTIFIER(SubShaderX)"},
        {"1.5.3 1e5 -.5 --1 +1 3.", "NUMBER(1.5) NUMBER(0.3) NUMBER(1) IDENTIFIER(e5) NUMBER(-0.5) '-' NUMBER(-1) '+' NUMBER(1) NUMBER(3)"},
        {"[_MainTex] [_A B] [#x(1,2).y]", "PROPREF(_MainTex) PROPREF(_A B) PROPREF(#x(1,2).y)"},
        {"[1a] [a-b]", "'[' NUMBER(1) IDENTIFIER(a) ']' '[' IDENTIFIER(a) '-' IDENTIFIER(b) ']'"},
        // A keyword followed by identifier characters is an identifier; one ending in a
        // digit is split from what follows.
        {"Shaderx Float4 2DArray Pass_ #", "IDENTIFIER(Shaderx) IDENTIFIER(Float4) TEXTUREDIM(2) IDENTIFIER(Array) IDENTIFIER(Pass_) IDENTIFIER(#)"},
        {"On True Off false", "ON ON OFF OFF"},
        {"Blend ConstantColor OneMinusConstantAlpha SrcAlphaSaturate", "BLEND BLENDFACTOR(1) BLENDFACTOR(0) BLENDFACTOR(9)"},
        {"BlendOp LogicalOrInverted HSLLuminosity Front Back", "BLENDOP BLENDOPVALUE(20) BLENDOPVALUE(35) CULLMODE(1) CULLMODE(2)"},
        {"\"a b\" \"\"", "STRING(a b) STRING()"},
        // An unterminated string is a lone quote.
        {"\"abc", "'\"' IDENTIFIER(abc)"},
        {"x // to the end\ny /* a /* nested */ comment */ z", "IDENTIFIER(x) IDENTIFIER(y) IDENTIFIER(z)"},
        // A "*" right after a "*/" that left the comment open opens a level again;
        // after the "*/" that closes the comment it is an ordinary character.
        {"/* a /* b */* c */ */ x", "IDENTIFIER(x)"},
        {"/* a */* x", "'*' IDENTIFIER(x)"},
    };
    for (const LexCase& c : cases)
        EXPECT_EQ(LexDescribe(c.text), c.tokens) << c.text;
}

TEST(RizuzevLexer, ConditionsDecideWhatAWordIs)
{
    const LexCase cases[] = {
        {"ColorMask RGB ColorMask 0 ColorMask A ColorMask RGBx RGBA",
         "COLORMASK COLORMASKVALUE(14) COLORMASK COLORMASKVALUE(0) COLORMASK COLORMASKVALUE(1) COLORMASK IDENTIFIER(RGBx) COLORMASKVALUE(15)"},
        // The comparison mode waits for its word across other tokens.
        {"ZTest [_Z] Cull Less Less", "ZTEST PROPREF(_Z) CULL COMPAREFUNC(2) IDENTIFIER(Less)"},
        {"ZTest [_Z] SetTexture 2D Vector Blend SetTexture", "ZTEST PROPREF(_Z) IDENTIFIER(SetTexture) NUMBER(2) IDENTIFIER(D) IDENTIFIER(Vector) BLEND SETTEXTURE"},
        {"SetTexture [_A] { Combine Previous  Alpha Previous Alpha Texture Alphax One - Constant }",
         "SETTEXTURE PROPREF(_A) '{' COMBINE COMBINERSOURCE(0) IDENTIFIER(Alpha) COMBINERSOURCE(4) COMBINERSOURCE(5) IDENTIFIER(x) ONE '-' "
         "COMBINERSOURCE(2) '}'"},
        {"SetTexture [_A] { TexGen SphereMap Texture Bind } Texture", "SETTEXTURE PROPREF(_A) '{' TEXGEN TEXGENMODE(0) COMBINERSOURCE(1) BIND '}' IDENTIFIER(Texture)"},
        {"Bind \"Color\" Color Color", "BIND STRING(Color) VERTEXCOMPONENT(1) COLOR"},
        {"Bind \"t\" TexCoord7 Bind \"a\" Attr15 Bind \"x\" Attr16 Vertex",
         "BIND STRING(t) VERTEXCOMPONENT(11) BIND STRING(a) VERTEXCOMPONENT(27) BIND STRING(x) IDENTIFIER(Attr16) VERTEXCOMPONENT(0)"},
        {"Fog { Mode Exp2 Color Range Off Global } Off", "FOG '{' MODE FOGMODE(3) COLOR RANGE FOGMODE(0) FOGMODE(-1) '}' OFF"},
        {"Stencil { Pass Zero ZFailBack DecrWrap Comp Always } Pass", "STENCIL '{' STENCIL_PASS STENCILOP(1) STENCIL_ZFAILBACK STENCILOP(7) COMP COMPAREFUNC(8) '}' PASS"},
        // Everything up to the mode word is skipped, braces and comment starts included.
        {"ColorMaterial } /* Pass AmbientAndDiffuse }", "COLORMATERIAL COLORMATERIALMODE(2) '}'"},
        // A texture property without a block leaves the texture condition on.
        {"_T (\"t\", 2D) = \"white\" _C (\"c\", Color)", "IDENTIFIER(_T) '(' STRING(t) ',' TEXTUREDIM(2) ')' '=' STRING(white) IDENTIFIER(_C) '(' "
                                                       "STRING(c) ',' IDENTIFIER(Color) ')'"},
    };
    for (const LexCase& c : cases)
        EXPECT_EQ(LexDescribe(c.text), c.tokens) << c.text;
}

TEST(RizuzevLexer, LineCounting)
{
    const std::string manyDigits(300, '9');
    const std::string cappedDigits = std::string(254, '0') + "12";   // the 256th digit is not collected
    const struct
    {
        std::string text;
        int line;
    } cases[] = {
        {"a\r\nb", 2}, {"a\n\rb", 2}, {"a\r\rb", 3}, {"a\n\nb", 3}, {"a\n\r\nb", 3},
        {"#LINE 120\nx", 120}, {"#LINE 120\r\nx", 121}, {"#LINE 1 2\t0\nx", 120}, {"#LINE\nx", 0}, {"#LINE 7x\ny", 8},
        {"#LINE " + manyDigits + "\nx", INT_MAX}, {"#LINE " + cappedDigits + "\nx", 1},
        // Counting on from the largest line stays there.
        {"#LINE " + manyDigits + "\n\r\n\n/* \r\r\n */ \"\n\" x", INT_MAX},
        // Strings count their line feeds only.
        {"\"a\nb\r\nc\" x", 3},
        {"ColorMaterial\n\nEmission x", 1},
        // In a comment a CR takes the next character along; a character after "*" or "/" is not examined.
        {"/* \r\r */ x", 3}, {"/* \r\n */ x", 2}, {"/* *\n */ x", 1}, {"/* /\n */ x", 1},
        {"#warning hi\r\nx", 2}, {"#warning hi\nx", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastTokenLine(c.text), c.line) << c.text.substr(0, 40);
}

TEST(RizuzevLexer, DirectivesAddMessagesOrEndTheStream)
{
    const struct
    {
        const char* text;
        const char* tokens;
        const char* message;
        int line;
        bool warning;
    } cases[] = {
        {"a #warning check this\nb", "IDENTIFIER(a) IDENTIFIER(b)", "check this", 1, true},
        {"\n#warning  trailing blanks  \nb", "IDENTIFIER(b)", "trailing blanks  ", 2, true},
        {"#error:bad\nb", "IDENTIFIER(b)", ":bad", 1, false},
        {"#error\nb", "", "Parse error: #error not terminated", 1, false},
        {"a #warning   ", "IDENTIFIER(a)", "Parse error: #warning not terminated", 1, false},
        {"/* open /* nested */ still open", "", "Parse error: Block comment not closed (EOF in comment)", 1, false},
        {"a\n/* open", "IDENTIFIER(a)", "Parse error: Block comment not closed (EOF in comment)", 2, false},
    };
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        EXPECT_EQ(LexDescribe(c.text, &errors), c.tokens) << c.text;
        ASSERT_EQ(errors.GetErrors().size(), 1u) << c.text;
        const ShaderErrors::ShaderError& error = *errors.GetErrors().begin();
        EXPECT_EQ(error.message, c.message) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.warning, c.warning) << c.text;
    }
    // Directive words followed by identifier characters are identifiers.
    ShaderErrors errors;
    EXPECT_EQ(LexDescribe("#warningx #errors #LINEX", &errors), "IDENTIFIER(#warningx) IDENTIFIER(#errors) IDENTIFIER(#LINEX)");
    EXPECT_TRUE(errors.IsEmpty());
}

TEST(RizuzevLexer, NulAndHighBytesEndTheStream)
{
    EXPECT_EQ(LexDescribe(std::string("a\0b", 3)), "IDENTIFIER(a)");
    // A byte of 0x80 or above is a negative code, logged once with its line.
    LogCapture log;
    EXPECT_EQ(LexDescribe("a\n\xC3\xA9 b"), "IDENTIFIER(a) #-61");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, LogType_Warning);
    EXPECT_NE(log.Entries()[0].message.find("0xC3 at line 2"), std::string::npos) << log.Entries()[0].message;
    // Inside strings and comments they are ordinary bytes.
    EXPECT_EQ(LexDescribe("\"\xC3\xA9\" /* \xFF */ x"), "STRING(\xC3\xA9) IDENTIFIER(x)");
    EXPECT_EQ(log.Entries().size(), 1u);
}

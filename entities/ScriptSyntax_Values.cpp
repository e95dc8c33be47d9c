// The three script value forms (literal, default marker, random range) and their draws.
#include "entities/ScriptSyntax.h"

#include "foundation/CommonUtility.h"
#include "foundation/NewRand.h"
#include "platform/CaseCompare.h"
#include "platform/NumberText.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Reads the tokens of one value, keeping the caller's advance at the position after the last one.
struct ValueTokens {
    const char* text;
    int& advance;
    std::string token;
    void Next() { CScriptSyntax::AddNextToken(text, token, advance, nullptr); }
    bool Is(const char* word) const { return token == word; }
};

// Both ends included, in either order. The span is taken in 64 bits: |b - a| + 1 reaches 2^32 for the full
// int range, which 32-bit arithmetic would wrap to a division by zero.
int DrawInRange(int a, int b)
{
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    const uint64_t span = uint64_t(high - low) + 1;
    return int(low + int64_t(uint64_t(drawMT()) % span));
}

// The range after "( rand" (and a string's prefix): one end (0 ... end) or two, then ")".
template <typename Number, bool (*Convert)(const char*, Number&)>
bool ReadRange(ValueTokens& in, Number& arg1, Number& arg2)
{
    arg1 = arg2 = Number(0);
    Number first = Number(0);
    Number second = Number(0);
    in.Next();
    if (!Convert(in.token.c_str(), first)) return false;
    in.Next();
    if (Convert(in.token.c_str(), second)) {
        arg1 = first;
        arg2 = second;
        in.Next();
    } else {
        arg2 = first;
    }
    return in.Is(")");
}

// The number forms of ints and floats: "?" takes the whole default text, "( rand ..." a range, else a literal.
template <typename Value, typename Number, bool (*Convert)(const char*, Number&)>
bool InitNumber(Value& value, const char* text, int& advance, const char* default_text)
{
    advance = 0;
    value.type = Value::ENONE;
    value.arg1 = value.arg2 = Number(0);
    ValueTokens in{text, advance, {}};
    in.Next();
    if (in.Is("?")) {
        if (default_text == nullptr) return false;
        int used = 0;
        return value.Init(default_text, used, nullptr) && size_t(used) == std::strlen(default_text);
    }
    if (in.Is("(")) {
        value.type = Value::ERAND;
        in.Next();
        return bh::EqualsIgnoreCase(in.token.c_str(), "rand") && ReadRange<Number, Convert>(in, value.arg1, value.arg2);
    }
    value.type = Value::EVALUE;
    return Convert(in.token.c_str(), value.arg1);
}

}  // namespace

bool CScriptInt::IsInt(const char* text, int& value)
{
    if (text == nullptr || text[0] == '\0') return false;
    char* end = nullptr;
    const long converted = bh::StrToL(text, &end, 10);
    // Held at int's limits, as a 32-bit long would be.
    value = converted > INT_MAX ? INT_MAX : converted < INT_MIN ? INT_MIN : int(converted);
    return end != text && *end == '\0';
}

bool CScriptFloat::IsFloat(const char* text, float& value)
{
    if (text == nullptr || text[0] == '\0') return false;
    char* end = nullptr;
    value = float(bh::StrToD(text, &end));
    return end != text && *end == '\0';
}

bool CScriptInt::Init(const char* text, int& advance, const char* default_text)
{
    return InitNumber<CScriptInt, int, IsInt>(*this, text, advance, default_text);
}

int CScriptInt::GetInt() const
{
    if (type == EVALUE) return arg1;
    if (type == ERAND) return DrawInRange(arg1, arg2);
    return 0;
}

bool CScriptFloat::Init(const char* text, int& advance, const char* default_text)
{
    return InitNumber<CScriptFloat, float, IsFloat>(*this, text, advance, default_text);
}

float CScriptFloat::GetFloat() const
{
    if (type == EVALUE) return arg1;
    if (type != ERAND) return 0.0f;
    // In double: the difference of two far-apart floats can overflow float, and 0 x infinity is NaN.
    const double u = double(drawMT()) * 2.3283064e-10;
    return float(double(arg1) + (double(arg2) - double(arg1)) * u);
}

CScriptString::~CScriptString()
{
    delete[] string;
    delete[] rstring;
}

void CScriptString::SetText(const char* text)
{
    char* copy = CopyString(text);
    delete[] string;
    string = copy;
}

bool CScriptString::Init(const char* text, int& advance, const char* default_text)
{
    advance = 0;
    type = ENONE;
    arg1 = arg2 = 0;
    delete[] rstring;
    rstring = nullptr;
    ValueTokens in{text, advance, {}};
    in.Next();
    if (in.Is("?")) {
        if (default_text == nullptr) return false;
        in.token = default_text;
    }
    if (in.Is("(")) {
        type = ERAND;
        in.Next();
        if (bh::EqualsIgnoreCase(in.token.c_str(), "rand")) {
            in.Next();
            SetText(in.token.c_str());
            rstring = new char[in.token.size() + 12]();
            return ReadRange<int, CScriptInt::IsInt>(in, arg1, arg2);
        }
    }
    type = EVALUE;
    SetText(in.token.c_str());
    return true;
}

const char* CScriptString::GetString()
{
    if (type == EVALUE) return string;
    if (type != ERAND || rstring == nullptr) return "";
    // Room for the prefix, an int's 11 characters and the terminator.
    bh::Snprintf(rstring, std::strlen(string) + 12, "%s%d", string, DrawInRange(arg1, arg2));
    return rstring;
}

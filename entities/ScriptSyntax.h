#pragma once
// The vocabulary of entity scripts: a table of terms (commands or conditions) with typed parameters, read from
// a syntax file ("Scripts\ScriptSyntax\commands.def", "Scripts\ScriptSyntax\conditions.def"):
//
//   #Term_name                   one section per term, in file order
//   !desc = "text"               its description (a later one replaces an earlier one)
//   param = type, default, desc  one parameter per command, type one of SSPTString (ignoring case)
//
// A parameter line with fewer than three values ends the reading: that term is dropped, earlier ones stay.
// Beside the table live the tokenizer every script reader uses and the three script value forms: a literal,
// the default marker "?", and a random range "( rand [prefix] a [b] )" drawn with drawMT.

#include "foundation/SimpleList.h"

#include <cstddef>
#include <string>

enum SScriptParamType {
    SSPT_INVALID = 0,
    SSPT_STRING = 1,
    SSPT_FLOAT = 2,
    SSPT_INT = 3,
    SSPT_BOOL = 4,
    SSPT_OBJECT = 5
};

// "Invalid", "String", "Float", "Int", "Bool", "Object", indexed by SScriptParamType.
extern const char* const SSPTString[6];

struct SScriptParam {
    SScriptParam() = default;
    ~SScriptParam();
    SScriptParam(const SScriptParam&) = delete;
    SScriptParam& operator=(const SScriptParam&) = delete;

    char* name = nullptr;
    char* desc = nullptr;
    char* default_value = nullptr;
    SScriptParamType type = SSPT_INVALID;
};

struct SScriptTerm {
    SScriptTerm() = default;
    ~SScriptTerm();
    SScriptTerm(const SScriptTerm&) = delete;
    SScriptTerm& operator=(const SScriptTerm&) = delete;

    char* name = nullptr;
    char* desc = nullptr;  // may be null
    SimpleList<SScriptParam*> params;
};

class CScriptInt;
class CScriptFloat;
class CScriptString;

class CScriptSyntax {
public:
    // An empty table.
    CScriptSyntax();
    // Reads the syntax file at path (a system path); an unreadable or empty file gives an empty table.
    explicit CScriptSyntax(const char* path);
    virtual ~CScriptSyntax();
    CScriptSyntax(const CScriptSyntax&) = delete;
    CScriptSyntax& operator=(const CScriptSyntax&) = delete;

    // Deletes every term; the table is empty afterwards.
    void Free();
    // Does nothing.
    void Clear() {}
    // The first term whose name equals name ignoring case; -1 when none (or for null).
    int IndexOf(const char* name) const;
    int GetCount() const { return terms.GetCount(); }
    // The term at index; the list's own rule answers an out-of-range index with term 0, an empty table null.
    SScriptTerm* Get(int index) const { return terms.Get(index); }

    // The script rewritten from the old spelling: term names found with their underscores removed take the
    // table's spelling, other tokens keep theirs (quoted when they hold white space or are empty); separators
    // and comments stay. A new text the caller frees with delete[]; null for a null text.
    char* ConvertOldScript(const char* old_script) const;

    // Reads the next token of text from position on and moves position past it; false (and an empty token)
    // at the end of the text or of a line that a comment ended. When separators is given it receives what was
    // skipped before the token, comment included. A null text has no tokens.
    static bool AddNextToken(const char* text, std::string& token, int& position, std::string* separators);
    // AddNextToken from position 0.
    static bool GetToken(const char* text, std::string& token, int& position, std::string* separators);
    // The first line with the line ends that follow it; false for a null or empty text.
    static bool GetLine(const char* text, std::string& line);

    // Each creates a new value object (the caller owns and deletes it, also when the result is false), stores
    // it in value and returns its Init.
    static bool GetIntParam(const char* text, int& advance, CScriptInt*& value, const char* default_text);
    static bool GetFloatParam(const char* text, int& advance, CScriptFloat*& value, const char* default_text);
    static bool GetStringParam(const char* text, int& advance, CScriptString*& value, const char* default_text);
    static bool GetObjectParam(const char* text, int& advance, CScriptString*& value, const char* default_text);
    // "true"/"on" and "false"/"off" (ignoring case) into value, true; anything else false. A first token
    // beginning with '?' is replaced by default_text.
    static bool GetBoolParam(const char* text, int& advance, bool& value, const char* default_text);

    SimpleList<SScriptTerm*> terms;

private:
    void ReadSyntaxFile(const char* path);
};

// One script value parsed from the start of a text: Init sets advance to the characters consumed and returns
// whether the text held a well-formed value; the object stays usable (and must be deleted) either way.
class CScriptValue {
public:
    virtual ~CScriptValue() = default;
    virtual bool Init(const char* text, int& advance, const char* default_text) = 0;
};

class CScriptInt : public CScriptValue {
public:
    enum EINT_TYPE { ENONE = 0, EVALUE = 1, ERAND = 2 };

    bool Init(const char* text, int& advance, const char* default_text) override;
    // arg1; a new draw of the range (both ends included, in either order) on every call; 0 before Init.
    int GetInt() const;
    // True when text is non-empty and converts whole as a base-10 integer (values beyond int are held at
    // its limits); a non-empty text stores its conversion in value even when false.
    static bool IsInt(const char* text, int& value);

    EINT_TYPE type = ENONE;
    int arg1 = 0;
    int arg2 = 0;
};

class CScriptFloat : public CScriptValue {
public:
    enum EFLOAT_TYPE { ENONE = 0, EVALUE = 1, ERAND = 2 };

    bool Init(const char* text, int& advance, const char* default_text) override;
    // arg1; a new draw between the two ends on every call; 0 before Init.
    float GetFloat() const;
    // As CScriptInt::IsInt, with strtod's forms.
    static bool IsFloat(const char* text, float& value);

    EFLOAT_TYPE type = ENONE;
    float arg1 = 0.0f;
    float arg2 = 0.0f;
};

class CScriptString : public CScriptValue {
public:
    enum ESTRING_TYPE { ENONE = 0, EVALUE = 1, ERAND = 2 };

    CScriptString() = default;
    ~CScriptString() override;
    CScriptString(const CScriptString&) = delete;
    CScriptString& operator=(const CScriptString&) = delete;

    bool Init(const char* text, int& advance, const char* default_text) override;
    // The text; for a range the prefix followed by a new draw, in rstring (overwritten by the next call);
    // "" before Init.
    const char* GetString();

    ESTRING_TYPE type = ENONE;
    int arg1 = 0;
    int arg2 = 0;
    char* string = nullptr;
    char* rstring = nullptr;

private:
    void SetText(const char* text);
};

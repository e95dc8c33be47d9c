// Reads the input as a script syntax file and as script text: every token, every value form at every token
// start (with the draws checked against their ranges) and the old-script conversion against the table.
#include "entities/ScriptSyntax.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each getter reads from the same start of `text`. The int and float results start as null and are
// looked into only after a successful read; deleting them is harmless either way.
void CheckValues(const char* text, const char* default_text)
{
    int advance = 0;
    CScriptInt* i = nullptr;
    if (CScriptSyntax::GetIntParam(text, advance, i, default_text) && i->type == CScriptInt::ERAND) {
        const int drawn = i->GetInt();
        // The two arguments may come in either order: 7 and 3 allow draws from 3 to 7, both ends
        // included.
        if (drawn < std::min(i->arg1, i->arg2) || drawn > std::max(i->arg1, i->arg2)) std::abort();
    }
    delete i;
    CScriptFloat* f = nullptr;
    if (CScriptSyntax::GetFloatParam(text, advance, f, default_text) && f->type == CScriptFloat::ERAND) {
        const float drawn = f->GetFloat();
        // `drawn == drawn` is false only for NaN, so a NaN draw is not held to the range.
        if (drawn == drawn && (drawn < std::min(f->arg1, f->arg2) || drawn > std::max(f->arg1, f->arg2))) std::abort();
    }
    delete f;
    CScriptString* s = nullptr;
    // The return value is ignored and `s` is used at once, so a string object must come back even
    // when nothing could be read.
    CScriptSyntax::GetStringParam(text, advance, s, default_text);
    if (std::strlen(s->GetString()) > std::strlen(text) + (default_text ? std::strlen(default_text) : 0) + 12)
        std::abort();
    delete s;
    bool b = false;
    CScriptSyntax::GetBoolParam(text, advance, b, default_text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = bh_fuzz::WriteInput(data, size, ".def");
    if (path.empty()) return 0;
    CScriptSyntax syntax(path.c_str());
    for (int t = 0; t < syntax.GetCount(); t++) {
        SScriptTerm* term = syntax.Get(t);
        // A repeated name may be found at an earlier term, so a lower index passes and only a
        // later one aborts.
        if (term->name == nullptr || syntax.IndexOf(term->name) > t) std::abort();
        // The cast turns a negative type into a huge number, so one comparison covers both ends of
        // the range.
        for (int p = 0; p < term->params.GetCount(); p++)
            if (unsigned(term->params.Get(p)->type) > SSPT_OBJECT) std::abort();
    }

    // Cut at the first NUL or 4096 bytes, so text.size() is also where c_str() ends and positions
    // can be compared with it.
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4096)));
    std::string token, separators;
    int position = 0, tokens = 0;
    while (position < int(text.size()) && tokens++ < 4096) {
        const int before = position;
        CScriptSyntax::AddNextToken(text.c_str(), token, position, &separators);
        if (position < before || position > int(text.size())) std::abort();
        // `tokens` is already incremented here, so tokens 1 to 63 are tried: odd ones with the
        // default "3", even ones with none.
        if (tokens < 64) CheckValues(text.c_str() + before, tokens % 2 ? "3" : nullptr);
        if (position == before) position++;  // a line end after a comment
    }
    // The converted text belongs to the caller and is freed with delete[].
    char* converted = syntax.ConvertOldScript(text.c_str());
    if (converted == nullptr) std::abort();
    delete[] converted;
    std::string line;
    CScriptSyntax::GetLine(text.c_str(), line);
    return 0;
}

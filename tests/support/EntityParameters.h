#pragma once
// Entity parameters built as the definition parser builds them: the name, the value text and the words of a
// constant are owned copies, freed by the entity that takes the parameter over (or by ClearParameter).

#include "entities/Entity.h"
#include "foundation/CommonUtility.h"

#include <initializer_list>

namespace bh_test {

// A parameter of any type; `text` is the value of a FILENAME, STRING or CONSTANT parameter, `words` the
// list of a CONSTANT one (none: no list). Other values start at zero.
inline EntityParameter MakeParameter(const char* name, EntityParameterType type, const char* text = nullptr,
                                     std::initializer_list<const char*> words = {})
{
    EntityParameter par;
    par.name = CopyString(name);
    par.type = type;
    if (text != nullptr) par.p_string = CopyString(text);
    par.constant_count = int(words.size());
    par.constant = words.size() ? new char*[words.size()] : nullptr;
    int k = 0;
    for (const char* w : words) par.constant[k++] = CopyString(w);
    return par;
}

inline EntityParameter MakeParameter(const char* name, float value)
{
    EntityParameter par = MakeParameter(name, EPT_FLOAT);
    par.p_float = value;
    return par;
}

inline EntityParameter MakeParameter(const char* name, int value)
{
    EntityParameter par = MakeParameter(name, EPT_INT);
    par.p_int = value;
    return par;
}

}  // namespace bh_test

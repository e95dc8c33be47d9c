// Parses the input as the entity definition file. Every template must be whole: a name, a parameter list
// whose count matches, texts for the text types, and a template copy must copy cleanly (ASan checks the
// texts). Inputs are capped at 64 KB, the size of a large definition file.
#include "entities/EntityParser.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckTemplate(Entity& temp)
{
    if (temp.GetName() == nullptr || temp.GetDirectory() == nullptr) std::abort();
    if (temp.GetParameterCount() != int(temp.parameter.size()) ||
        temp.parameter.size() != temp.parameter_comment.size())
        std::abort();
    for (int k = 0; k < temp.GetParameterCount(); k++) {
        const EntityParameter* par = temp.GetParameter(k);
        if (par->name == nullptr || (par->IsText() && par->p_string == nullptr)) std::abort();
        if (temp.GetParameterIndex(par->name) != k) std::abort();  // names are unique
        for (int c = 0; c < par->constant_count; c++)
            if (par->constant[c] == nullptr) std::abort();
    }
    Entity copy(temp);
    if (copy.GetParameterCount() != temp.GetParameterCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    std::string path = bh_fuzz::WriteInput(data, size, ".def");
    if (path.empty()) return 0;
    EntityParser parser(path.c_str());
    for (int t = 0; t < parser.GetTemplateCount(); t++) CheckTemplate(*parser.GetTemplate(t, 1));
    if (parser.GetTemplate(parser.GetTemplateCount(), 0) != nullptr) std::abort();
    return 0;
}

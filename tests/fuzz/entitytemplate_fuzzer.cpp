// Reads the input as an entity template file and as typed values of the entity page: every pair goes into a
// parameter of every type, and the whole text is typed into each.
#include "windows/EntityDlg.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(const EntityParameter& p)
{
    if (p.type == EPT_COLOR && (p.p_color.r < 0.0f || p.p_color.r > 1.0f || p.p_color.a < 0.0f || p.p_color.a > 1.0f))
        std::abort();
    if (p.IsText() && p.p_string == nullptr) std::abort();
    volatile size_t sink = EntityDlg::ShownValue(p).size() + EntityDlg::StoredValue(p).size();
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    char a[] = "a", b[] = "b";
    char* constants[] = {a, b};
    for (int type = EPT_BOOL; type <= EPT_CONSTANT; type++) {
        EntityParameter p;
        p.type = EntityParameterType(type);
        if (p.IsText()) p.p_string = new char[1]{0};
        if (type == EPT_CONSTANT) p.constant = constants, p.constant_count = 2;
        int pairs = 0;
        for (const auto& [name, value] : EntityDlg::ParseTemplateText(text)) {
            if (pairs++ > 64) break;
            EntityDlg::SetParameterValue(&p, value.c_str());
            Check(p);
        }
        EntityDlg::ApplyTypedValue(p, text.substr(0, 4096));
        Check(p);
        if (p.IsText()) delete[] p.p_string;
    }
    return 0;
}

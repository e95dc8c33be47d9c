// Reads the input as a definition file and converts every parameter of every command to every type, into
// buffers of exactly the size given; also splits the raw text into tokens and reads it through the storage.
#include "foundation/DefFileObject.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void ConvertAll(DefFileObject& file)
{
    int commands = 0;
    while (file.OpenNextCommand() && commands++ < 500) {
        file.GetCommandName();
        int count = file.GetCommandParamCount();
        for (int i = -1; i <= count && i < 16; ++i) {
            for (int type = 0; type <= 6; ++type) {
                std::vector<uint8_t> exact(type == DFO_String ? 8 : type == DFO_Bool ? 1 : type == DFO_Word ? 2 : 4);
                file.GetCommandParam(DFO_ParamType(type), i, exact.data(), exact.size());
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = bh_fuzz::WriteInput(data, size, ".def");
    if (path.empty()) return 0;
    DefFileObject file(path.c_str());
    file.IsValid();
    while (file.OpenNextSection()) {
        file.GetSectionName();
        ConvertAll(file);
    }
    if (file.GetSectionCount() > 0) {
        std::string first = file.OpenSection("") ? "" : "x";
        file.OpenSection(first.c_str());
    }

    std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 8192));
    char token[16];
    const char* rest = text.c_str();
    for (int n = 0; rest && n < 10000; ++n) rest = DefFileObject::GetParamString(rest, token, sizeof token);

    DefFileStorage storage;
    if (storage.AddDefFile(path.c_str())) {
        DFS_Item* item = storage.OpenDefFileItem(path.c_str());
        char line[32];
        while (storage.GetDFSNextLine(item, line, sizeof line) >= 0) {
        }
    }
    return 0;
}

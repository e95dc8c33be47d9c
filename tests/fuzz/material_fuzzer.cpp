// Reads the input as a material script: its properties, its diffuse texture and the path test that keeps
// script names out of other folders.
#include "tests/fuzz/FuzzInput.h"
#include "windows/MaterialName.h"
#include "windows/TextureDlg.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = bh_fuzz::WriteInput(data, size, ".mtl");
    if (path.empty()) return 0;
    LibraryMaterial material;
    std::string map_class, map_name;
    TextureDlg::GetDiffuseMap(path.c_str(), map_class, map_name, material);
    // The class ends at the first backslash.
    if (map_class.find('\\') != std::string::npos) std::abort();
    if (IsSingleNameComponent(map_class) && IsSingleNameComponent(map_name) &&
        (map_name.find('/') != std::string::npos || map_name == ".."))
        std::abort();
    volatile float sink = material.ambient_intensity + material.self_illumination.r + material.self_illumination.g +
                          material.self_illumination.b;
    (void)sink;
    return 0;
}

#pragma once
// The entity definitions the scene fuzz targets place: one point light with a FLOAT parameter, read from a
// definition file written beside the input (`suffix` keeps the targets' files apart) and removed again.

#include "entities/EntityParser.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bh_fuzz {

inline EntityParser* OmniLightDefinitions(const char* suffix)
{
    const std::string path = WriteInput(nullptr, 0, suffix) + ".def";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fputs(
        "#Lights\\Omni\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n#EditorImage\n{\n"
        "    MODEL BOX\n    COLOR 255 255 0\n}\n#Parameters\n{\n    FLOAT range = 100.0; // reach\n}\n\n",
        f);
    std::fclose(f);
    EntityParser* parser = new EntityParser(path.c_str());
    std::remove(path.c_str());
    return parser;
}

}  // namespace bh_fuzz

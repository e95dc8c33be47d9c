/*
 * Checks a name against a character set whose explicit length keeps its NUL.
 */
#include "windows/MaterialName.h"

bool IsSingleNameComponent(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

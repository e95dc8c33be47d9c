#pragma once
// Names from material scripts and typed names become parts of paths the page writes to: only a plain file
// name may, so that no name reaches outside its folder.

#include <string_view>

// True for a non-empty name without '\', '/' or NUL that is not "." or "..".
bool IsSingleNameComponent(std::string_view name);

#pragma once
// A plain LZSS encoder for the ".fs" archives of the demo folder and for test data: for every position it tries
// every window position and keeps the longest match (3 to 18 bytes), simulating the decoder byte by byte, so
// matches that run into the bytes they produce are found too. Slow and simple on purpose: the tests check the
// editor's decoder against it, and its output depends only on its input (the same bytes on every run).

#include <cstdint>
#include <string>

namespace bh_tools {

std::string LzssEncode(const std::string& input);

}  // namespace bh_tools

#pragma once
// A plain LZSS encoder for making test data: for every position it tries every window position and keeps the
// longest match (3 to 18 bytes), simulating the decoder byte by byte, so matches that run into the bytes they
// produce are found too. Slow and simple on purpose: it is the reference the decoder is checked against.

#include <cstdint>
#include <string>

namespace bh_test {

std::string LzssEncode(const std::string& input);

}  // namespace bh_test

#pragma once
// The reference LZSS encoder the decoder is checked against is the one the archive tool packs with.

#include "tools/fsbuild/LzssEncoder.h"

namespace bh_test {

using bh_tools::LzssEncode;

}  // namespace bh_test

#pragma once
// The tests build their archives with the archive writer of the developer tool (tools/fsbuild).

#include "tools/fsbuild/FsArchive.h"

namespace bh_test {

using bh_tools::ArchiveBuilder;
using bh_tools::ArchiveEntrySpec;
using bh_tools::PackFileData;
using bh_tools::U16;
using bh_tools::U32;

}  // namespace bh_test

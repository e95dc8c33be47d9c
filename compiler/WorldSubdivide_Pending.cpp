// Stand-in bodies of compiler stages that are not in the tree yet, so that everything links. Each block is
// removed by the change that brings the real stage. Every stage is in the tree now.
#include "compiler/WorldSubdivide.h"

/*
 * Changes the count without locking; Release keeps a copy across delete.
 */
#include "platform/sw/SwObject.h"

namespace bh::sw {

uint32_t SwObject::AddRef()
{
    return ++ref_count;
}

uint32_t SwObject::Release()
{
    uint32_t left = --ref_count;
    if (left == 0) delete this;
    return left;
}

}  // namespace bh::sw

#pragma once
// Reference counting shared by the device's objects (DirectDraw object, surfaces, clippers, devices, vertex
// buffers). A creating call hands out one reference; every holder calls Release once; the object deletes
// itself when the last reference goes. Objects that hold others (a surface its attached z-buffer and
// clipper, a device its render target) keep a reference of their own.

#include <cstdint>

namespace bh::sw {

class SwObject {
public:
    SwObject() = default;
    SwObject(const SwObject&) = delete;
    SwObject& operator=(const SwObject&) = delete;

    // Both return the count after the change; Release deletes the object when it reaches 0.
    uint32_t AddRef();
    uint32_t Release();
    uint32_t RefCount() const { return ref_count; }

protected:
    virtual ~SwObject() = default;

private:
    uint32_t ref_count = 1;
};

// Releases *object when it is not null and sets it to null.
template <class T>
void SwRelease(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace bh::sw

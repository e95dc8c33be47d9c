#pragma once
// The Direct3D side of one display object: its devices, their depth formats, device creation on a render
// target, and vertex buffers.

#include "platform/sw/SwObject.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>

namespace bh::sw {

class SwDevice;
class SwDirectDraw;
class SwSurface;
class SwVertexBuffer;

// Called per device in report order. Return non-zero to go on.
using SwDeviceCallback = int (*)(const char* description, const char* name, const SwDeviceDesc* desc, void* context);
// Called per pixel format in report order. Return non-zero to go on.
using SwFormatCallback = int (*)(const SwPixelFormat* format, void* context);

class SwDirect3D : public SwObject {
public:
    int EnumDevices(SwDeviceCallback callback, void* context);
    // SW_E_NOT_FOUND for a GUID that names none of the driver's devices.
    int EnumZBufferFormats(const SwGuid& device_guid, SwFormatCallback callback, void* context);
    // A device of type `device_guid` rendering into `target`, which must be a 32-bit X8R8G8B8 or A8R8G8B8
    // surface created with SW_CAPS_3DDEVICE (SW_E_INVALID otherwise). A z-buffer attached to the target at
    // this moment becomes the device's depth buffer. The device holds a reference to the target.
    int CreateDevice(const SwGuid& device_guid, SwSurface* target, SwDevice** out);
    // `desc.fvf` must be a valid vertex layout and the count 1..SW_MAX_VERTEX_BUFFER_VERTICES (SW_E_INVALID).
    int CreateVertexBuffer(const SwVertexBufferDesc& desc, SwVertexBuffer** out, uint32_t flags);

    SwDirectDraw* Owner() const { return owner; }

private:
    friend class SwDirectDraw;
    explicit SwDirect3D(SwDirectDraw* owner);
    ~SwDirect3D() override;

    const SwDeviceDesc* FindDevice(const SwGuid& guid, uint32_t* index) const;

    SwDirectDraw* owner;  // owned reference
};

}  // namespace bh::sw

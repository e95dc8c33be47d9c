#include "platform/sw/SwDirect3D.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwVertexBuffer.h"
#include "platform/sw/SwVertexLayout.h"

#include <cstring>

namespace bh::sw {

SwDirect3D::SwDirect3D(SwDirectDraw* owner_in) : owner(owner_in)
{
    owner->AddRef();
}

SwDirect3D::~SwDirect3D()
{
    owner->Release();
}

const SwDeviceDesc* SwDirect3D::FindDevice(const SwGuid& guid, uint32_t* index) const
{
    const auto& devices = owner->Driver().devices;
    for (uint32_t i = 0; i < devices.size(); ++i) {
        if (std::memcmp(devices[i].desc.device_guid.bytes, guid.bytes, 16) != 0) continue;
        if (index) *index = i;
        return &devices[i].desc;
    }
    return nullptr;
}

int SwDirect3D::EnumDevices(SwDeviceCallback callback, void* context)
{
    if (!callback) return SW_E_INVALID;
    for (const SwDeviceInfo& device : owner->Driver().devices)
        if (!callback(device.description.c_str(), device.name.c_str(), &device.desc, context)) break;
    return SW_OK;
}

int SwDirect3D::EnumZBufferFormats(const SwGuid& device_guid, SwFormatCallback callback, void* context)
{
    uint32_t index = 0;
    if (!callback) return SW_E_INVALID;
    if (!FindDevice(device_guid, &index)) return SW_E_NOT_FOUND;
    for (const SwPixelFormat& format : owner->Driver().devices[index].zbuffer_formats)
        if (!callback(&format, context)) break;
    return SW_OK;
}

int SwDirect3D::CreateDevice(const SwGuid& device_guid, SwSurface* target, SwDevice** out)
{
    if (!out) return SW_E_INVALID;
    *out = nullptr;
    uint32_t index = 0;
    if (!FindDevice(device_guid, &index) || !target) return SW_E_INVALID;
    const SwPixelFormat& format = target->Format();
    bool is_32bit_rgb = (format.flags & SW_PF_RGB) && format.bit_count == 32 && format.masks[0] == 0xFF0000 &&
                        format.masks[1] == 0xFF00 && format.masks[2] == 0xFF;
    if (!is_32bit_rgb || !(target->Caps().caps & SW_CAPS_3DDEVICE)) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::CREATE_DEVICE)) return SW_E_FAIL;
    *out = new SwDevice(this, index, target);
    return SW_OK;
}

int SwDirect3D::CreateVertexBuffer(const SwVertexBufferDesc& desc, SwVertexBuffer** out, uint32_t)
{
    if (!out) return SW_E_INVALID;
    *out = nullptr;
    SwVertexLayout layout = SwMakeVertexLayout(desc.fvf);
    if (!layout.is_valid || desc.vertex_count == 0 || desc.vertex_count > SW_MAX_VERTEX_BUFFER_VERTICES)
        return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::CREATE_VERTEX_BUFFER)) return SW_E_FAIL;
    *out = new SwVertexBuffer(desc, layout.size);
    return SW_OK;
}

}  // namespace bh::sw

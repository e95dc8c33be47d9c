/*
 * Exercises the simulated DirectDraw and Direct3D machine through its enumeration and creation
 * calls. The callbacks receive a Listing as their void context and append what is reported, so a
 * test can compare content and order together. SwSystem is one global object shared by the tests,
 * so each test resets it first.
 */
#include "platform/sw/SwSystem.h"

#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwDirectDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bh::sw {
namespace {

struct Listing {
    std::vector<std::string> drivers;
    std::vector<std::string> devices;
    std::vector<uint32_t> z_bits;
    std::vector<uint32_t> mode_bpp;
};

int OnDriver(const SwGuid* guid, const char*, const char* name, void* context)
{
    // A driver reported with a GUID gets a suffix, so the expected plain "display" also proves
    // that the default driver comes with a null GUID.
    static_cast<Listing*>(context)->drivers.push_back(std::string(name) + (guid ? "+guid" : ""));
    return 1;
}

int OnDevice(const char*, const char* name, const SwDeviceDesc*, void* context)
{
    static_cast<Listing*>(context)->devices.push_back(name);
    return 1;
}

int OnZFormat(const SwPixelFormat* format, void* context)
{
    // Packs both depths into one number: 24 depth bits with 8 stencil bits become 24 * 100 + 8 =
    // 2408.
    static_cast<Listing*>(context)->z_bits.push_back(format->z_bits * 100 + format->stencil_bits);
    return 1;
}

int OnMode(const SwSurfaceDesc* mode, void* context)
{
    // Modes of other sizes are ignored, which leaves one entry per colour depth at 1024 x 768.
    if (mode->width == 1024 && mode->height == 768)
        static_cast<Listing*>(context)->mode_bpp.push_back(mode->format.bit_count);
    return 1;
}

TEST(SwSystemTest, DefaultMachineListsOneDriverWithTheTransformAndLightingDeviceInReportOrder)
{
    SwSystem::Get().Reset();
    Listing listing;
    ASSERT_EQ(SwDirectDrawEnumerate(OnDriver, &listing), SW_OK);
    ASSERT_EQ(listing.drivers, std::vector<std::string>{"display"});

    SwDirectDraw* ddraw = nullptr;
    ASSERT_EQ(SwDirectDrawCreate(nullptr, &ddraw), SW_OK);
    SwDirect3D* d3d = nullptr;
    ASSERT_EQ(ddraw->QueryDirect3D(&d3d), SW_OK);
    ASSERT_EQ(d3d->EnumDevices(OnDevice, &listing), SW_OK);
    EXPECT_EQ(listing.devices, std::vector<std::string>{"Direct3D T&L HAL"});
    const SwGuid guid = SwSystem::Get().Configuration().drivers[0].devices[0].desc.device_guid;
    ASSERT_EQ(d3d->EnumZBufferFormats(guid, OnZFormat, &listing), SW_OK);
    EXPECT_EQ(listing.z_bits, (std::vector<uint32_t>{1600, 2408, 3200}));
    ASSERT_EQ(ddraw->EnumDisplayModes(SW_EDM_REFRESHRATES, nullptr, &listing, OnMode), SW_OK);
    EXPECT_EQ(listing.mode_bpp, (std::vector<uint32_t>{16, 32}));
    d3d->Release();
    ddraw->Release();
}

TEST(SwSystemTest, InjectedFailureSkipsThenFailsForItsCount)
{
    SwSystem::Get().Reset();
    // Lets 1 call through, then fails the next 2.
    SwSystem::Get().InjectFailure(SwStep::CREATE_DIRECTDRAW, 1, 2);
    SwDirectDraw* ddraw = nullptr;
    // One success, two failures, then successes again.
    const int expected[] = {SW_OK, SW_E_FAIL, SW_E_FAIL, SW_OK};
    for (int want : expected) {
        EXPECT_EQ(SwDirectDrawCreate(nullptr, &ddraw), want);
        // A failed creation must leave the pointer null, so SwRelease is also reached with null
        // here.
        EXPECT_EQ(ddraw != nullptr, want == SW_OK);
        SwRelease(ddraw);
    }
    SwSystem::Get().Reset();
}

TEST(SwSystemTest, DriverWithUnknownGuidIsNotFound)
{
    SwSystem::Get().Reset();
    SwGuid guid{{1, 2, 3}};
    SwDirectDraw* ddraw = nullptr;
    EXPECT_EQ(SwDirectDrawCreate(&guid, &ddraw), SW_E_NOT_FOUND);
    EXPECT_EQ(ddraw, nullptr);
}

}  // namespace
}  // namespace bh::sw

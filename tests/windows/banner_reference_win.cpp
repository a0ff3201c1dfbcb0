// The banner as the test program decodes it itself with the Windows Imaging
// Component, from the PNG file embedded in this program: what the module's
// decoding of its own resource must equal.
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <cstdlib>

#include "about/com_ref.h"
#include "resources/banner_png.h"
#include "tests/module/banner_reference.h"

namespace vesk::testing {
namespace {

// A failed step ends the process through abort, so the calls below may use each interface without
// testing it first. Any success code passes, not just S_OK.
void check(HRESULT hr, const char* what) {
    if (SUCCEEDED(hr)) return;
    std::fprintf(stderr, "reference decoding of the banner: %s failed (0x%08lx)\n", what,
                 static_cast<unsigned long>(hr));
    std::abort();
}

}  // namespace

std::vector<uint8_t> referenceBannerPixels() {
    // The result is kept because only a successful call, S_FALSE included, has to be balanced by
    // CoUninitialize. On a thread already set up as a single-threaded apartment this call fails
    // and nothing is owed.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<uint8_t> pixels;
    {
        // These references live in an inner block so that they are gone before CoUninitialize
        // runs.
        ComRef<IWICImagingFactory> factory;
        ComRef<IWICStream> stream;
        ComRef<IWICBitmapDecoder> decoder;
        ComRef<IWICBitmapFrameDecode> frame;
        ComRef<IWICFormatConverter> converter;
        check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               factory.putVoid()),
              "CoCreateInstance");
        check(factory->CreateStream(stream.put()), "CreateStream");
        // The stream reads straight from the embedded array without copying it. The cast is needed
        // only because the parameter is not const.
        check(stream->InitializeFromMemory(const_cast<BYTE*>(bannerPng), DWORD(bannerPngSize)), "InitializeFromMemory");
        check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put()),
              "CreateDecoderFromStream");
        check(decoder->GetFrame(0, frame.put()), "GetFrame");
        UINT width = 0, height = 0;
        check(frame->GetSize(&width, &height), "GetSize");
        check(factory->CreateFormatConverter(converter.put()), "CreateFormatConverter");
        // Whatever format the PNG decodes to, the comparison gets four bytes per pixel in B, G, R,
        // A order, with colour not premultiplied by alpha.
        check(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom),
              "Initialize");
        // Rows are packed without padding: 10 by 3 pixels give a stride of 40 and 120 bytes.
        // Widening first keeps the product out of 32-bit arithmetic.
        pixels.resize(std::size_t(width) * height * 4);
        check(converter->CopyPixels(nullptr, width * 4, UINT(pixels.size()), pixels.data()), "CopyPixels");
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return pixels;
}

}  // namespace vesk::testing

// Windows Imaging Component decoding of the banner.
#include <windows.h>
#include <wincodec.h>

#include <stdexcept>

#include "about/banner_codec.h"
#include "about/com_ref.h"

namespace vesk {
namespace {

[[noreturn]] void undecodable() { throw std::runtime_error("Banner PNG could not be decoded"); }

void check(HRESULT hr) {
    if (FAILED(hr)) undecodable();
}

// COM on the calling thread for the length of one decode. A thread that
// already lives in another apartment keeps it; only a successful
// initialisation is paired with an uninitialisation.
class ComApartment {
public:
    ComApartment() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (hr == RPC_E_CHANGED_MODE) return;
        check(hr);
        initialised_ = true;
    }
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_ = false;
};

}  // namespace

BannerPixels decodeBannerPng(std::span<const uint8_t> png) {
    const ComApartment apartment;
    // Declared in the order of creation, so they are released in reverse:
    // converter, frame, decoder, stream, factory.
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICFormatConverter> converter;

    check(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                           factory.putVoid()));
    check(factory->CreateStream(stream.put()));
    // The stream reads the bytes where they are; WIC never writes through it.
    check(stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), DWORD(png.size())));
    check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.put()));
    check(decoder->GetFrame(0, frame.put()));
    UINT width = 0, height = 0;
    check(frame->GetSize(&width, &height));
    if (width != UINT(kBannerWidth) || height != UINT(kBannerHeight))
        throw std::runtime_error("Unexpected banner dimensions");

    check(factory->CreateFormatConverter(converter.put()));
    check(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom));
    BannerPixels pixels(std::size_t(width) * height * 4, 0);
    check(converter->CopyPixels(nullptr, width * 4, UINT(pixels.size()), pixels.data()));
    return pixels;
}

}  // namespace vesk

// The loaders of BITMAP and ICON resources: BMP and ICO file images.
#include <cstddef>
#include <cstdint>

#include "platform/gdi_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gdi_detail::DecodeBmpFile(data, size);
    gdi_detail::IconImage icon;
    gdi_detail::DecodeIcoFile(data, size, &icon);
    return 0;
}

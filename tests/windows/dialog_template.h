// The About dialog's template as parsed on the test side, without the module's code
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vesk::testing {

// A name-or-ordinal field of a dialog template: either a UTF-16 string or,
// after the 0xFFFF marker, a 16-bit ordinal (predefined control classes are
// stored that way: 0x0080 button, 0x0082 static).
struct NameOrOrdinal {
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::u16string name;
};

struct DialogItem {
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    int32_t id = 0;
    NameOrOrdinal windowClass;
    NameOrOrdinal title;
    std::vector<uint8_t> creationData;
};

// An extended dialog template (DLGTEMPLATEEX followed by its items).
struct DialogTemplate {
    uint16_t version = 0;
    uint16_t signature = 0;
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    std::u16string title;
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    uint8_t italic = 0;
    uint8_t charset = 0;
    std::u16string typeface;
    std::vector<DialogItem> items;
    std::size_t bytesUsed = 0;  // where the last item ends
};

// Reads an extended dialog template as the dialog manager lays it out: items
// start on 4-byte boundaries counted from the template's start. Throws
// std::runtime_error when the bytes end early or are not an extended template.
DialogTemplate parseDialogTemplate(std::span<const uint8_t> bytes);

}  // namespace vesk::testing

// An independent reader of dialog templates, for checking the About dialog in the module's resources
#include "tests/windows/dialog_template.h"

#include <stdexcept>

namespace vesk::testing {
namespace {

constexpr uint32_t kDsSetFont = 0x40;
// Contains the kDsSetFont bit (0x40) plus 0x08, so a test for it has to compare the whole mask.
constexpr uint32_t kDsShellFont = 0x48;

// A forward-only cursor over the template. Every read passes through need() first, so at_ never
// exceeds the size and the subtraction there cannot wrap.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint8_t u8() {
        need(1);
        return bytes_[at_++];
    }
    uint16_t u16() {
        // The low byte is read in its own statement because the operands of | have no fixed
        // evaluation order. Bytes 34 12 give 0x1234.
        const uint16_t lo = u8();
        return uint16_t(lo | uint16_t(u8()) << 8);
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
    int16_t s16() { return int16_t(u16()); }

    std::u16string string() {
        std::u16string text;
        // The terminating zero is consumed but not stored; a string without one runs into need()
        // and throws.
        for (uint16_t c = u16(); c != 0; c = u16()) text.push_back(char16_t(c));
        return text;
    }
    NameOrOrdinal nameOrOrdinal() {
        NameOrOrdinal field;
        const uint16_t first = u16();
        // The first word decides the form: FFFF 0080 is ordinal 0x80, a lone 0000 is an empty
        // field, and anything else is already the first character of a name.
        if (first == 0xFFFF) {
            field.isOrdinal = true;
            field.ordinal = u16();
        } else if (first != 0) {
            field.name.push_back(char16_t(first));
            field.name += string();
        }
        return field;
    }
    void alignTo4() {
        // Offsets count from the start of the span, so the span must begin at the template itself.
        // From 30 this skips two bytes to 32; from 32 it skips none.
        while (at_ % 4 != 0) {
            need(1);
            ++at_;
        }
    }
    std::size_t position() const { return at_; }

private:
    void need(std::size_t n) const {
        if (bytes_.size() - at_ < n) throw std::runtime_error("dialog template ends early");
    }
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

DialogTemplate parseDialogTemplate(std::span<const uint8_t> bytes) {
    Reader in(bytes);
    DialogTemplate t;
    t.version = in.u16();
    t.signature = in.u16();
    // Both words are checked before anything else is read, since a template of the older,
    // non-extended kind has a different layout.
    if (t.version != 1 || t.signature != 0xFFFF) throw std::runtime_error("not an extended dialog template");
    t.helpId = in.u32();
    t.exStyle = in.u32();
    t.style = in.u32();
    const uint16_t count = in.u16();
    t.x = in.s16();
    t.y = in.s16();
    t.cx = in.s16();
    t.cy = in.s16();
    t.menu = in.nameOrOrdinal();
    t.windowClass = in.nameOrOrdinal();
    t.title = in.string();
    // The font fields exist only when the style asks for them. Reading them unasked, or skipping
    // them when present, would shift every item that follows.
    if ((t.style & kDsSetFont) != 0 || (t.style & kDsShellFont) == kDsShellFont) {
        t.pointSize = in.u16();
        t.weight = in.u16();
        t.italic = in.u8();
        t.charset = in.u8();
        t.typeface = in.string();
    }
    for (uint16_t i = 0; i < count; ++i) {
        // Padding comes before each item and not after the last, so bytesUsed excludes any
        // trailing padding.
        in.alignTo4();
        DialogItem item;
        item.helpId = in.u32();
        item.exStyle = in.u32();
        item.style = in.u32();
        item.x = in.s16();
        item.y = in.s16();
        item.cx = in.s16();
        item.cy = in.s16();
        item.id = int32_t(in.u32());
        item.windowClass = in.nameOrOrdinal();
        item.title = in.nameOrOrdinal();
        // The count is in bytes and may be odd; the alignment at the top of the loop makes up for
        // that.
        const uint16_t extra = in.u16();
        for (uint16_t k = 0; k < extra; ++k) item.creationData.push_back(in.u8());
        t.items.push_back(std::move(item));
    }
    t.bytesUsed = in.position();
    return t;
}

}  // namespace vesk::testing

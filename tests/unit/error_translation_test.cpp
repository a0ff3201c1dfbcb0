// Every kind of failure becomes the right host code and message, and nothing escapes to the host
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "host/error_translation.h"

namespace vesk {
namespace {

// Passes handlers that return or throw to translateErrors and checks the returned code together
// with the message and flags in the output record. Returned codes and those thrown through
// throwHostError come back unchanged, bad_alloc gives 4 and other exceptions give 512. Only a
// described exception also writes a message and asks the host to show it.
TEST(ErrorTranslation, EveryFailureKindMapsToItsHostCode) {
    struct Case {
        const char* what;
        PF_Err (*handler)();
        PF_Err expected;
        const char* message;  // null: return_msg untouched
    };
    const Case cases[] = {
        {"success", [] { return PF_Err(0); }, 0, nullptr},
        {"returned code", [] { return PF_Err(33); }, 33, nullptr},
        {"thrown host code", []() -> PF_Err { throwHostError(1234); }, 1234, nullptr},
        {"a stray integer is no host code", []() -> PF_Err { throw PF_Err(1234); }, 512, nullptr},
        {"out of memory", []() -> PF_Err { throw std::bad_alloc(); }, 4, nullptr},
        {"described failure", []() -> PF_Err { throw std::runtime_error("disk on fire"); }, 512,
         "vesk_Solvane: disk on fire"},
        {"anything else", []() -> PF_Err { throw 2.5; }, 512, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PF_OutData out{};
        // A flag set beforehand shows that the display flag is added to the existing ones and does
        // not replace them.
        out.out_flags = 0x20;
        EXPECT_EQ(translateErrors(&out, c.handler), c.expected);
        if (c.message != nullptr) {
            EXPECT_STREQ(out.return_msg, c.message);
            EXPECT_EQ(out.out_flags, 0x20 | PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        } else {
            EXPECT_EQ(out.return_msg[0], 0);
            EXPECT_EQ(out.out_flags, 0x20);
        }
    }
}

TEST(ErrorTranslation, LongMessagesAreCutTo255Characters) {
    PF_OutData out;
    // Filled with nonzero bytes, so the length check passes only if the translation writes its own
    // terminator. The 14-character prefix and 400 letters make 414 characters, of which 255
    // remain.
    std::memset(&out, 'x', sizeof out);
    out.out_flags = 0;
    const std::string text(400, 'e');
    EXPECT_EQ(translateErrors(&out, [&]() -> PF_Err { throw std::runtime_error(text); }), 512);
    EXPECT_EQ(std::strlen(out.return_msg), 255u);
    EXPECT_EQ(std::string(out.return_msg).rfind("vesk_Solvane: eee", 0), 0u);
}

TEST(ErrorTranslation, WithoutAnOutputRecordNothingIsWritten) {
    EXPECT_EQ(translateErrors(nullptr, []() -> PF_Err { throw std::logic_error("x"); }), 512);
}

}  // namespace
}  // namespace vesk

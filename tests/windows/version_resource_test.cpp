// The version resource Windows shows in the file's properties, and installers
// compare, says the same version as the module reports to the host.
#include <gtest/gtest.h>

#include <string>

#include "core/module_info.h"
#include "hostsim/host.h"
#include "tests/module/entry_points.h"
#include "tests/windows/loaded_module.h"
#include "tests/windows/version_resource.h"

namespace vesk {
namespace {

// Checks the version resource of the module file against the version its code reports. The first
// test reads the resource from disk, runs global set-up through the simulated host and compares
// the two, then checks the product, maker and file names. The second starts from the real resource
// and alters copies of it, to prove that versionDisagreement notices a change in the numbers and
// in the texts.
std::wstring wide(std::string_view text) { return std::wstring(text.begin(), text.end()); }

TEST(VersionResource, SaysTheVersionGlobalSetUpReportsAndNamesProductAndMaker) {
    const auto resource = testing::readVersionResource(testing::modulePath());
    ASSERT_TRUE(resource.has_value()) << "the module has no readable version resource";

    hostsim::Host host(testing::moduleEntryPoints());
    // Fatal, because my_version is read from the output data that this call is expected to fill.
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    const auto reported = uint32_t(host.outData().my_version);
    EXPECT_EQ(testing::versionDisagreement(*resource, reported), "");

    EXPECT_EQ(resource->productName, L"vesk_Solvane");
    EXPECT_EQ(resource->companyName, wide(ModuleInfo::maker));
    EXPECT_EQ(resource->originalFilename, L"vesk_Solvane.aex");
    EXPECT_EQ(resource->fileType, DWORD(VFT_DLL));
    EXPECT_NE(resource->fileDescription.find(L"vesk_Solvane"), std::wstring::npos);
    EXPECT_NE(resource->legalCopyright.find(wide(ModuleInfo::maker)), std::wstring::npos);
}

TEST(VersionResource, ADifferentVersionInAnyOfItsFourPlacesIsReported) {
    const auto resource = testing::readVersionResource(testing::modulePath());
    ASSERT_TRUE(resource.has_value());
    const auto version = ModuleInfo::version;
    // The unchanged resource must agree first; otherwise the mismatches expected below could come
    // from something other than the altered field.
    ASSERT_EQ(testing::versionDisagreement(*resource, version), "");

    auto fileBuild = *resource;
    ++fileBuild.fileVersion[3];
    auto productMinor = *resource;
    ++productMinor.productVersion[1];
    auto fileText = *resource;
    // The appended part leaves the leading numbers right, so this copy is caught only if the whole
    // text is compared.
    fileText.fileVersionText += L".0";
    auto productText = *resource;
    productText.productVersionText = L"1.0";
    // Each copy differs from the good resource in one field, so each of the four comparisons has
    // to report its mismatch by itself.
    for (const auto* changed : {&fileBuild, &productMinor, &fileText, &productText}) {
        EXPECT_NE(testing::versionDisagreement(*changed, version), "");
    }
    // The same resource against an effect version at another stage.
    EXPECT_NE(testing::versionDisagreement(*resource, version & ~(3u << 9)), "");
}

}  // namespace
}  // namespace vesk

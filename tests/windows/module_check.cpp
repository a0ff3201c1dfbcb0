// vesk_module_check: loads an installed module as the host would and says
// whether it answers: every export found, global set-up of both effects
// succeeds, and the version each reports is the version its file's resource
// says. The release's
// install test runs it on the module the installer wrote.
//
//   vesk_module_check PATH [--hold-until FLAG]
//
// With --hold-until it keeps the module loaded, as an open host does, until
// the file FLAG exists. Exit status: 0 when everything agrees, 1 when the
// module answers wrongly, 2 for bad arguments, 3 when it cannot be loaded.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostsim/host.h"
#include "tests/module/entry_points.h"
#include "tests/module/lens_entry_points.h"
#include "tests/windows/loaded_module.h"
#include "tests/windows/version_resource.h"

int wmain(int argc, wchar_t** argv) {
    using namespace vesk;
    if (argc != 2 && !(argc == 4 && std::wstring(argv[2]) == L"--hold-until")) {
        std::fputs("usage: vesk_module_check PATH [--hold-until FLAG]\n", stderr);
        return 2;
    }
    const std::wstring path = argv[1];
    if (_wputenv_s(L"VESK_MODULE_PATH", path.c_str()) != 0) return 2;

    // Each ends the process with a message when the module or an export is missing.
    testing::loadedModule();
    testing::lensEntryPoints();
    std::printf("exports: EffectMain LensEffectMain PluginDataEntryFunction2\n");
    {
        hostsim::Host lens(testing::lensEntryPoints());
        const PF_Err lensErr = lens.globalSetup();
        if (lensErr != PF_Err_NONE) {
            std::printf("the Lens effect's global set-up failed with %d\n", int(lensErr));
            return 1;
        }
        std::printf("the Lens effect's global set-up: version %u\n", unsigned(lens.outData().my_version));
    }
    hostsim::Host host(testing::moduleEntryPoints());

    const PF_Err err = host.globalSetup();
    if (err != PF_Err_NONE) {
        std::printf("global set-up failed with %d\n", int(err));
        return 1;
    }
    const auto reported = uint32_t(host.outData().my_version);
    const testing::EffectVersion v = testing::unpackEffectVersion(reported);
    std::printf("global set-up: version %u.%u.%u.%u stage %u\n", v.major, v.minor, v.bug, v.build, v.stage);

    const auto resource = testing::readVersionResource(path);
    if (!resource) {
        std::printf("no version resource\n");
        return 1;
    }
    std::printf("version resource: %s \"%s\" by \"%s\"\n", testing::narrow(resource->fileVersionText).c_str(),
                testing::narrow(resource->productName).c_str(), testing::narrow(resource->companyName).c_str());
    const std::string disagreement = testing::versionDisagreement(*resource, reported);
    if (!disagreement.empty()) {
        std::printf("disagreement: %s\n", disagreement.c_str());
        return 1;
    }
    std::fflush(stdout);

    if (argc == 4) {
        std::printf("holding the module loaded\n");
        std::fflush(stdout);
        while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES) Sleep(100);
    }
    return 0;
}

// The host suites the effect can acquire, each function counting its calls in
// the fault injector and its resources in the ledger.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/handle_meter.h"
#include "hostsim/host.h"
#include "hostsim/suites.h"
#include "hostsim/unused_slots.h"

namespace vesk::hostsim {
namespace {

// Implements the function tables the effect reaches through the basic suite, backed by whichever
// host is current. acquireSuite finds a table through offeredSuite, and the functions in it answer
// from the host's configured answers, write what they were told to the recorder and balance takes
// against gives in the ledger. Functions that create or change something return an injected fault
// before doing any work. Functions that release something note the fault, release anyway and then
// report it, so a test that injects a failure does not also cause a leak.
Host& host() { return Host::current(); }
// Nonzero means the call should fail with that code. Called once at each entry point, before the
// arguments are checked where there is such a check, so rejected calls are counted too.
int32_t fault(const char* function) { return host().faults().onCall(function); }

// "<prefix><name> v<version>", built by appending: GCC 12 at -O3 reports a
// false -Wrestrict inside chains of std::string operator+.
std::string suiteLabel(const char* prefix, const char* name, int32_t version) {
    std::string label(prefix);
    label += name;
    label += " v";
    label += std::to_string(version);
    return label;
}

// ---- basic suite
SPErr acquireSuite(const char* name, int32_t version, const void** suite) {
    // Cleared before anything can fail, so the caller never keeps a stale pointer after an error.
    if (suite != nullptr) *suite = nullptr;
    if (SPErr err = fault("AcquireSuite"); err != 0) return err;
    if (name == nullptr || suite == nullptr) return kSPSuiteNotFoundError;
    const OfferedSuite* offered = offeredSuite(name, version);
    // A suite the test has omitted looks exactly like one the host lacks, which lets a test
    // exercise the effect's fallback.
    if (offered == nullptr || host().faults().suiteOmitted(name, version)) return kSPSuiteNotFoundError;
    *suite = offered->functions;
    // Only a successful acquire is recorded, so a failed one needs no release.
    host().ledger().take(offered->kind);
    host().recorder().suiteEvent(offered->acquired);
    return kSPNoError;
}

SPErr releaseSuite(const char* name, int32_t version) {
    const SPErr err = fault("ReleaseSuite");
    // Handled first because the lookup compares the name with strcmp and the label appends it, and
    // neither accepts null.
    if (name == nullptr) {
        host().ledger().give("suite:<null>");
        return err;
    }
    // A suite the host never offered is still a release of something not taken.
    if (const OfferedSuite* offered = offeredSuite(name, version)) {
        host().ledger().give(offered->kind);
        host().recorder().suiteEvent(offered->released);
    } else {
        // The label is built on the spot, as no table row holds it: name "Foo" with version 2
        // gives "suite:Foo v2" here and "-Foo v2" as the event.
        host().ledger().give(suiteLabel("suite:", name, version));
        host().recorder().suiteEvent(suiteLabel("-", name, version));
    }
    return err;
}

// ---- PF Effect UI Suite
PF_Err setOptionsButtonName(PF_ProgPtr, const A_char* name) {
    if (PF_Err err = fault("PF_SetOptionsButtonName")) return err;
    // A null name is replaced before it becomes a std::string, which cannot be built from null.
    host().recorder().optionsButtonNamed(name != nullptr ? name : "");
    return PF_Err_NONE;
}
const PF_EffectUISuite1 effectUiSuite{setOptionsButtonName};

// ---- PF Param Utils Suite
PF_Err updateParamUi(PF_ProgPtr, PF_ParamIndex index, const PF_ParamDef* def) {
    if (PF_Err err = fault("PF_UpdateParamUI")) return err;
    if (def == nullptr || !host().inParams(index)) return PF_Err_BAD_CALLBACK_PARAM;
    host().updateParamUi(index, *def);
    return PF_Err_NONE;
}
const PF_ParamUtilsSuite3 paramUtilsSuite = [] {
    PF_ParamUtilsSuite3 t{};
    trapUnusedSlots(t);
    t.PF_UpdateParamUI = updateParamUi;
    return t;
}();

// ---- PF Handle Suite: a handle is a slot holding the block's address.
struct HandleBlock {
    void* master = nullptr;
    std::unique_ptr<unsigned char[]> bytes;
    // A flag, not a count of locks.
    bool locked = false;
    int64_t size = 0;
};
PF_Handle newHandle(A_HandleSize size) {
    if (fault("host_new_handle")) return nullptr;
    auto* block = new (std::nothrow) HandleBlock;
    if (block == nullptr) return nullptr;
    // A zero-size request still gets one byte, while `size` and the meter record 0. The bytes are
    // left uninitialised.
    block->bytes.reset(new (std::nothrow) unsigned char[size == 0 ? 1 : size]);
    if (!block->bytes) {
        delete block;
        return nullptr;
    }
    block->master = block->bytes.get();
    block->size = int64_t(size);
    handleMeter().lent(block->size);
    host().ledger().take("handle");
    // The handle is the address of `master`, the first member.
    return reinterpret_cast<PF_Handle>(&block->master);
}
// Valid only for handles made by newHandle that have not been disposed of.
HandleBlock* blockOf(PF_Handle h) { return reinterpret_cast<HandleBlock*>(h); }
void* lockHandle(PF_Handle h) {
    if (h == nullptr || fault("host_lock_handle")) return nullptr;
    blockOf(h)->locked = true;
    host().ledger().take("locked-handle");
    return *h;
}
void unlockHandle(PF_Handle h) {
    // There is no return value to carry an injected error, so the call is only counted and the
    // unlock goes ahead.
    fault("host_unlock_handle");
    if (h == nullptr || !blockOf(h)->locked) return;
    blockOf(h)->locked = false;
    host().ledger().give("locked-handle");
}
void disposeHandle(PF_Handle h) {
    fault("host_dispose_handle");
    if (h == nullptr) return;
    // Disposing of a locked handle settles its lock as well, so the ledger does not keep a lock
    // for a block that is gone.
    if (blockOf(h)->locked) host().ledger().give("locked-handle");
    host().ledger().give("handle");
    // The size must be read before the block is deleted on the next line.
    handleMeter().returned(blockOf(h)->size);
    delete blockOf(h);
}
const PF_HandleSuite1 handleSuite = [] {
    PF_HandleSuite1 t{};
    trapUnusedSlots(t);
    t.host_new_handle = newHandle;
    t.host_lock_handle = lockHandle;
    t.host_unlock_handle = unlockHandle;
    t.host_dispose_handle = disposeHandle;
    return t;
}();

// ---- PF AE App Suite
PF_Err appGetColor(PF_App_ColorType type, PF_App_Color* color) {
    if (PF_Err err = fault("PF_AppGetColor")) return err;
    const auto& colors = host().answers().appColors;
    auto it = colors.find(type);
    // A color the test did not put into the answers is an error, not a default.
    if (it == colors.end() || color == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *color = it->second;
    return PF_Err_NONE;
}
PF_Err isRenderEngine(PF_Boolean* engine) {
    if (PF_Err err = fault("PF_IsRenderEngine")) return err;
    // A null pointer is tolerated, and the call still succeeds.
    if (engine != nullptr) *engine = host().answers().renderEngine ? 1 : 0;
    return PF_Err_NONE;
}
const PFAppSuite6 appSuite = [] {
    PFAppSuite6 t{};
    trapUnusedSlots(t);
    t.PF_AppGetColor = appGetColor;
    t.PF_IsRenderEngine = isRenderEngine;
    return t;
}();

// ---- PF Effect Custom UI Suite and the DRAWBOT suites. References are
// addresses of tokens; nothing is drawn, everything is recorded.
char drawToken, supplierToken, surfaceToken;
PF_Err getDrawingReference(PF_ContextH, DRAWBOT_DrawRef* ref) {
    if (ref != nullptr) *ref = nullptr;
    if (PF_Err err = fault("PF_GetDrawingReference")) return err;
    // With nullDrawingReference set, the call succeeds but hands out null, a case the effect has
    // to tell apart from an error.
    if (ref != nullptr && !host().answers().nullDrawingReference) *ref = reinterpret_cast<DRAWBOT_DrawRef>(&drawToken);
    return PF_Err_NONE;
}
const PF_EffectCustomUISuite2 customUiSuite = [] {
    PF_EffectCustomUISuite2 t{};
    trapUnusedSlots(t);
    t.PF_GetDrawingReference = getDrawingReference;
    return t;
}();

SPErr getSupplier(DRAWBOT_DrawRef, DRAWBOT_SupplierRef* out) {
    if (SPErr err = fault("GetSupplier")) return err;
    *out = reinterpret_cast<DRAWBOT_SupplierRef>(&supplierToken);
    return 0;
}
SPErr getSurface(DRAWBOT_DrawRef, DRAWBOT_SurfaceRef* out) {
    if (SPErr err = fault("GetSurface")) return err;
    *out = reinterpret_cast<DRAWBOT_SurfaceRef>(&surfaceToken);
    return 0;
}
const DRAWBOT_DrawbotSuite1 drawSuite{getSupplier, getSurface};

SPErr newImageFromBuffer(DRAWBOT_SupplierRef, int width, int height, int rowBytes, DRAWBOT_PixelLayout layout,
                         const void* data, DRAWBOT_ImageRef* out) {
    if (SPErr err = fault("NewImageFromBuffer")) return err;
    ImageRecord record{width, height, rowBytes, layout, {}};
    // The pixels are copied so that tests can read them after the caller's buffer is gone. Whole
    // rows are taken, padding included: 4 rows of 32 bytes copy 128 bytes even if only 30 bytes a
    // row are pixels. Unusable sizes or null data leave an image record without bytes.
    if (data != nullptr && width > 0 && height > 0 && rowBytes > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        record.bytes.assign(bytes, bytes + std::size_t(rowBytes) * std::size_t(height));
    }
    // Numbers start at 1, so the reference made from one is never null.
    const std::size_t number = host().recorder().imageMade(std::move(record));
    host().ledger().take("image");
    *out = reinterpret_cast<DRAWBOT_ImageRef>(number);
    return 0;
}
SPErr releaseObject(DRAWBOT_ObjectRef) {
    const SPErr err = fault("ReleaseObject");
    // Every release counts as an image, whatever object is passed. That holds while images are the
    // only objects the supplier suite creates.
    host().ledger().give("image");
    return err;
}
const DRAWBOT_SupplierSuite1 supplierSuite = [] {
    DRAWBOT_SupplierSuite1 t{};
    trapUnusedSlots(t);
    t.NewImageFromBuffer = newImageFromBuffer;
    t.ReleaseObject = releaseObject;
    return t;
}();

SPErr pushState(DRAWBOT_SurfaceRef) {
    if (SPErr err = fault("PushStateStack")) return err;
    // A push that fails is neither recorded nor taken, so the effect owes no pop for it.
    host().recorder().statePushed();
    host().ledger().take("state");
    return 0;
}
SPErr popState(DRAWBOT_SurfaceRef) {
    const SPErr err = fault("PopStateStack");
    host().ledger().give("state");
    return err;
}
SPErr transform(DRAWBOT_SurfaceRef, const DRAWBOT_MatrixF32* m) {
    if (SPErr err = fault("Transform")) return err;
    host().recorder().transformed(*m);
    return 0;
}
SPErr drawImage(DRAWBOT_SurfaceRef, DRAWBOT_ImageRef, const DRAWBOT_PointF32* origin, float alpha) {
    if (SPErr err = fault("DrawImage")) return err;
    host().recorder().imageDrawn(*origin, alpha);
    return 0;
}
const DRAWBOT_SurfaceSuite2 surfaceSuite = [] {
    DRAWBOT_SurfaceSuite2 t{};
    trapUnusedSlots(t);
    t.PushStateStack = pushState;
    t.PopStateStack = popState;
    t.Transform = transform;
    t.DrawImage = drawImage;
    return t;
}();

// ---- AEGP suites
A_Err registerWithAegp(AEGP_GlobalRefcon, const A_char*, AEGP_PluginID* id) {
    if (A_Err err = fault("AEGP_RegisterWithAEGP")) return err;
    host().recorder().aegpRegistered();
    // The test chooses this id. The effect and stream requests below record the id they are
    // passed, so a test can check that the registered one was used.
    if (id != nullptr) *id = host().answers().pluginIdToGive;
    return 0;
}
const AEGP_UtilitySuite6 utilitySuite = [] {
    AEGP_UtilitySuite6 t{};
    trapUnusedSlots(t);
    t.AEGP_RegisterWithAEGP = registerWithAegp;
    return t;
}();

// Effect and stream references are small heap records so that each is unique.
struct EffectRef {
    AEGP_PluginID plugin;
};
// Keeps the parameter index and no link to the effect reference, so the two can be disposed of in
// either order.
struct StreamRef {
    PF_ParamIndex index;
};
A_Err getNewEffectForEffect(AEGP_PluginID plugin, PF_ProgPtr effectRef, AEGP_EffectRefH* out) {
    if (out != nullptr) *out = nullptr;
    if (A_Err err = fault("AEGP_GetNewEffectForEffect")) return err;
    if (effectRef == nullptr || out == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Recorded only once the arguments are accepted, unlike the stream request below, which
    // records the id before checking its effect.
    host().recorder().effectRequested(plugin);
    *out = reinterpret_cast<AEGP_EffectRefH>(new EffectRef{plugin});
    host().ledger().take("effect");
    return 0;
}
const AEGP_PFInterfaceSuite1 pfInterfaceSuite = [] {
    AEGP_PFInterfaceSuite1 t{};
    trapUnusedSlots(t);
    t.AEGP_GetNewEffectForEffect = getNewEffectForEffect;
    return t;
}();

A_Err getNewEffectStreamByIndex(AEGP_PluginID plugin, AEGP_EffectRefH effect, PF_ParamIndex index,
                                AEGP_StreamRefH* out) {
    if (out != nullptr) *out = nullptr;
    if (A_Err err = fault("AEGP_GetNewEffectStreamByIndex")) return err;
    host().recorder().effectRequested(plugin);
    if (effect == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *out = reinterpret_cast<AEGP_StreamRefH>(new StreamRef{index});
    host().ledger().take("stream");
    return 0;
}
A_Err disposeStream(AEGP_StreamRefH stream) {
    const A_Err err = fault("AEGP_DisposeStream");
    // Null is ignored and not given back to the ledger. A real stream is deleted even when a fault
    // is injected.
    if (stream != nullptr) {
        delete reinterpret_cast<StreamRef*>(stream);
        host().ledger().give("stream");
    }
    return err;
}
const AEGP_StreamSuite6 streamSuite = [] {
    AEGP_StreamSuite6 t{};
    trapUnusedSlots(t);
    t.AEGP_GetNewEffectStreamByIndex = getNewEffectStreamByIndex;
    t.AEGP_DisposeStream = disposeStream;
    return t;
}();

A_Err setDynamicStreamFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean, A_Boolean set) {
    if (A_Err err = fault("AEGP_SetDynamicStreamFlag")) return err;
    if (stream == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // The index comes from the stream's own record, so the stream must not have been disposed of
    // yet. The unnamed boolean is ignored.
    host().recorder().streamFlagSet(reinterpret_cast<StreamRef*>(stream)->index, flag, set != 0);
    return 0;
}
const AEGP_DynamicStreamSuite4 dynamicStreamSuite = [] {
    AEGP_DynamicStreamSuite4 t{};
    trapUnusedSlots(t);
    t.AEGP_SetDynamicStreamFlag = setDynamicStreamFlag;
    return t;
}();

A_Err disposeEffect(AEGP_EffectRefH effect) {
    const A_Err err = fault("AEGP_DisposeEffect");
    if (effect != nullptr) {
        delete reinterpret_cast<EffectRef*>(effect);
        host().ledger().give("effect");
    }
    return err;
}
const AEGP_EffectSuite4 effectSuite = [] {
    AEGP_EffectSuite4 t{};
    trapUnusedSlots(t);
    t.AEGP_DisposeEffect = disposeEffect;
    return t;
}();

}  // namespace

// Returned by value, so the caller must keep the struct alive for as long as the effect may use
// its address.
SPBasicSuite makeBasicSuite() {
    SPBasicSuite suite{};
    trapUnusedSlots(suite);
    suite.AcquireSuite = acquireSuite;
    suite.ReleaseSuite = releaseSuite;
    return suite;
}

// Name and version must both match exactly; asking for another version of a known suite gives
// null, not the nearest one.
const OfferedSuite* offeredSuite(const char* name, int32_t version) {
    // Built on the first call and never changed afterwards, so the returned pointers stay valid
    // and several threads can search it without a lock.
    static const std::vector<OfferedSuite> offered = [] {
        struct Row {
            const char* name;
            int32_t version;
            const void* functions;
        };
        // To offer another suite, add its row here. The three labels are derived from the name and
        // version, so they cannot drift apart.
        const Row suites[] = {
            {kPFEffectUISuite, kPFEffectUISuiteVersion1, &effectUiSuite},
            {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, &paramUtilsSuite},
            {kPFHandleSuite, kPFHandleSuiteVersion1, &handleSuite},
            {kPFAppSuite, kPFAppSuiteVersion6, &appSuite},
            {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion2, &customUiSuite},
            {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, &drawSuite},
            {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, &supplierSuite},
            {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, &surfaceSuite},
            {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6, &utilitySuite},
            {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &pfInterfaceSuite},
            {kAEGPStreamSuite, kAEGPStreamSuiteVersion6, &streamSuite},
            {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion4, &dynamicStreamSuite},
            {kAEGPEffectSuite, kAEGPEffectSuiteVersion4, &effectSuite},
        };
        std::vector<OfferedSuite> table;
        for (const Row& row : suites)
            table.push_back({row.name, row.version, row.functions, suiteLabel("suite:", row.name, row.version),
                             suiteLabel("+", row.name, row.version), suiteLabel("-", row.name, row.version)});
        return table;
    }();
    for (const OfferedSuite& suite : offered)
        if (suite.version == version && std::strcmp(suite.name, name) == 0) return &suite;
    return nullptr;
}

}  // namespace vesk::hostsim

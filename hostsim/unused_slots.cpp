// Every slot of the host's tables that the module must never call points at a
// function that names the slot and stops the process, so a call through a
// wrong slot (a layout mistake, a guessed signature) fails the test that made
// it instead of passing silently.
#include "hostsim/unused_slots.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace vesk::hostsim {
namespace {

// Fills slots of the host's callback and suite tables with functions that print the slot's name
// and abort. SlotName turns a string literal into a template argument, unusedSlot makes a separate
// function for each name, and the trapUnusedSlots overloads, chosen by table type, assign those
// functions. An overload writes only the slots it lists and leaves the rest as they were, so
// whoever builds the table has to supply the real functions. In the suite tables, a slot that is
// neither trapped nor implemented stays null from zero-initialisation.
template <std::size_t N>
struct SlotName {
    // N is deduced from the literal and includes its terminator: "ab" gives N = 3. Copying all N
    // characters keeps `text` usable as a C string. The constructor is constexpr because template
    // arguments are built at compile time.
    constexpr SlotName(const char (&s)[N]) { std::copy_n(s, N, text); }
    // Must stay public: a class type can be a template argument only if its members are public.
    char text[N];
};

// Each distinct name produces its own function, which is how a call with no usable arguments can
// still say which slot it came through. Nothing checks the string against the member it is
// assigned to, so both must be edited together; a string copied from another line compiles and
// reports the wrong slot. The function takes no parameters and the assignments below use no cast,
// so a slot whose declared type gains parameters no longer compiles with its line here.
template <SlotName Name>
void unusedSlot() {
    // Calling the resize slot of the handle suite prints "simulated host: the module called
    // PF_HandleSuite1::host_resize_handle, a slot it never uses".
    std::fprintf(stderr, "simulated host: the module called %s, a slot it never uses\n", Name.text);
    // abort() need not flush open streams, so the message is pushed out first in case stderr has
    // been given a buffer.
    std::fflush(stderr);
    // Ends the process instead of returning an error, because the effect could swallow an error
    // and the test would then pass.
    std::abort();
}

}  // namespace

// Traps progress reporting and the three audio calls. The other slots of this table are left to
// its builder; an effect that starts to report progress needs a real function there and its line
// removed here.
void trapUnusedSlots(PF_InteractCallbacks& table) {
    table.progress = &unusedSlot<"PF_InteractCallbacks::progress">;
    table.checkout_layer_audio = &unusedSlot<"PF_InteractCallbacks::checkout_layer_audio">;
    table.checkin_layer_audio = &unusedSlot<"PF_InteractCallbacks::checkin_layer_audio">;
    table.get_audio_data = &unusedSlot<"PF_InteractCallbacks::get_audio_data">;
}
// The counterpart of makePreRenderCallbacks, which traps this slot and then sets checkout_layer.
// The smart render callbacks need no overload, since their table is filled completely where it is
// defined.
void trapUnusedSlots(PF_PreRenderCallbacks& table) {
    table.GuidMixInPtr = &unusedSlot<"PF_PreRenderCallbacks::GuidMixInPtr">;
}
// Covers the host's versions of the C math and string functions. The module has to use its own
// library instead; a call through this table stops the test even though the host could easily have
// answered it.
void trapUnusedSlots(PF_ANSICallbacks& table) {
    table.atan = &unusedSlot<"PF_ANSICallbacks::atan">;
    table.atan2 = &unusedSlot<"PF_ANSICallbacks::atan2">;
    table.ceil = &unusedSlot<"PF_ANSICallbacks::ceil">;
    table.cos = &unusedSlot<"PF_ANSICallbacks::cos">;
    table.exp = &unusedSlot<"PF_ANSICallbacks::exp">;
    table.fabs = &unusedSlot<"PF_ANSICallbacks::fabs">;
    table.floor = &unusedSlot<"PF_ANSICallbacks::floor">;
    table.fmod = &unusedSlot<"PF_ANSICallbacks::fmod">;
    table.hypot = &unusedSlot<"PF_ANSICallbacks::hypot">;
    table.log = &unusedSlot<"PF_ANSICallbacks::log">;
    table.log10 = &unusedSlot<"PF_ANSICallbacks::log10">;
    table.pow = &unusedSlot<"PF_ANSICallbacks::pow">;
    table.sin = &unusedSlot<"PF_ANSICallbacks::sin">;
    table.sqrt = &unusedSlot<"PF_ANSICallbacks::sqrt">;
    table.tan = &unusedSlot<"PF_ANSICallbacks::tan">;
    // Trapped with the same parameterless function as the math slots. Whatever arguments a caller
    // passes are ignored, and only the slot's name is reported.
    table.sprintf = &unusedSlot<"PF_ANSICallbacks::sprintf">;
    table.strcpy = &unusedSlot<"PF_ANSICallbacks::strcpy">;
    table.asin = &unusedSlot<"PF_ANSICallbacks::asin">;
    table.acos = &unusedSlot<"PF_ANSICallbacks::acos">;
}
// Covers the color space conversions and the single-component queries. This table and the ANSI one
// are embedded in _PF_UtilCallbacks, whose overload calls both.
void trapUnusedSlots(PF_ColorCallbacks& table) {
    table.RGBtoHLS = &unusedSlot<"PF_ColorCallbacks::RGBtoHLS">;
    table.HLStoRGB = &unusedSlot<"PF_ColorCallbacks::HLStoRGB">;
    table.RGBtoYIQ = &unusedSlot<"PF_ColorCallbacks::RGBtoYIQ">;
    table.YIQtoRGB = &unusedSlot<"PF_ColorCallbacks::YIQtoRGB">;
    table.Luminance = &unusedSlot<"PF_ColorCallbacks::Luminance">;
    table.Hue = &unusedSlot<"PF_ColorCallbacks::Hue">;
    table.Lightness = &unusedSlot<"PF_ColorCallbacks::Lightness">;
    table.Saturation = &unusedSlot<"PF_ColorCallbacks::Saturation">;
}
// The two embedded tables are handled first through their own overloads, so their slots are listed
// in one place. A further table embedded in this struct would need a call of its own, because
// nothing here descends into members automatically.
void trapUnusedSlots(_PF_UtilCallbacks& table) {
    trapUnusedSlots(table.ansi);
    trapUnusedSlots(table.colorCB);
    // From here on come the host's image operations: sampling, compositing, filling and iterating.
    // With these trapped, an effect must walk the pixels of the worlds it checked out by itself.
    table.begin_sampling = &unusedSlot<"_PF_UtilCallbacks::begin_sampling">;
    table.subpixel_sample = &unusedSlot<"_PF_UtilCallbacks::subpixel_sample">;
    table.area_sample = &unusedSlot<"_PF_UtilCallbacks::area_sample">;
    table.end_sampling = &unusedSlot<"_PF_UtilCallbacks::end_sampling">;
    table.composite_rect = &unusedSlot<"_PF_UtilCallbacks::composite_rect">;
    table.blend = &unusedSlot<"_PF_UtilCallbacks::blend">;
    table.convolve = &unusedSlot<"_PF_UtilCallbacks::convolve">;
    table.copy = &unusedSlot<"_PF_UtilCallbacks::copy">;
    table.fill = &unusedSlot<"_PF_UtilCallbacks::fill">;
    table.gaussian_kernel = &unusedSlot<"_PF_UtilCallbacks::gaussian_kernel">;
    table.iterate = &unusedSlot<"_PF_UtilCallbacks::iterate">;
    table.premultiply = &unusedSlot<"_PF_UtilCallbacks::premultiply">;
    table.premultiply_color = &unusedSlot<"_PF_UtilCallbacks::premultiply_color">;
    // The effect cannot make or dispose of worlds through this table, so such worlds never need an
    // entry in the ledger.
    table.new_world = &unusedSlot<"_PF_UtilCallbacks::new_world">;
    table.dispose_world = &unusedSlot<"_PF_UtilCallbacks::dispose_world">;
    table.iterate_origin = &unusedSlot<"_PF_UtilCallbacks::iterate_origin">;
    table.iterate_lut = &unusedSlot<"_PF_UtilCallbacks::iterate_lut">;
    table.transfer_rect = &unusedSlot<"_PF_UtilCallbacks::transfer_rect">;
    table.transform_world = &unusedSlot<"_PF_UtilCallbacks::transform_world">;
    // Handles are available, but only through PF_HandleSuite1, where each call is counted and each
    // block tracked. Trapping the older route here means no handle can bypass that accounting. The
    // size and resize slots further down belong to the same group.
    table.host_new_handle = &unusedSlot<"_PF_UtilCallbacks::host_new_handle">;
    table.host_lock_handle = &unusedSlot<"_PF_UtilCallbacks::host_lock_handle">;
    table.host_unlock_handle = &unusedSlot<"_PF_UtilCallbacks::host_unlock_handle">;
    table.host_dispose_handle = &unusedSlot<"_PF_UtilCallbacks::host_dispose_handle">;
    table.get_callback_addr = &unusedSlot<"_PF_UtilCallbacks::get_callback_addr">;
    table.app = &unusedSlot<"_PF_UtilCallbacks::app">;
    // Trapped here and in PF_HandleSuite1, so neither route lets the effect ask for a block's
    // size; it has to remember it.
    table.host_get_handle_size = &unusedSlot<"_PF_UtilCallbacks::host_get_handle_size">;
    table.iterate_origin_non_clip_src = &unusedSlot<"_PF_UtilCallbacks::iterate_origin_non_clip_src">;
    table.iterate_generic = &unusedSlot<"_PF_UtilCallbacks::iterate_generic">;
    table.host_resize_handle = &unusedSlot<"_PF_UtilCallbacks::host_resize_handle">;
    // The 16-bit variants are slots of their own and carry their own names, so the message shows
    // which depth's function was called.
    table.subpixel_sample16 = &unusedSlot<"_PF_UtilCallbacks::subpixel_sample16">;
    table.area_sample16 = &unusedSlot<"_PF_UtilCallbacks::area_sample16">;
    table.fill16 = &unusedSlot<"_PF_UtilCallbacks::fill16">;
    table.premultiply_color16 = &unusedSlot<"_PF_UtilCallbacks::premultiply_color16">;
    table.iterate16 = &unusedSlot<"_PF_UtilCallbacks::iterate16">;
    table.iterate_origin16 = &unusedSlot<"_PF_UtilCallbacks::iterate_origin16">;
    table.iterate_origin_non_clip_src16 = &unusedSlot<"_PF_UtilCallbacks::iterate_origin_non_clip_src16">;
    // The pixel data getters are trapped for both depths, leaving the effect to read worlds
    // through the struct it was given.
    table.get_pixel_data8 = &unusedSlot<"_PF_UtilCallbacks::get_pixel_data8">;
    table.get_pixel_data16 = &unusedSlot<"_PF_UtilCallbacks::get_pixel_data16">;
}
// Creating, locking, unlocking and disposing are implemented with the suite; these two are not. A
// working resize would have to replace the block's bytes, point `master` at them again and report
// the change in size to the handle meter, or the address behind the handle and the meter's total
// would be wrong.
void trapUnusedSlots(PF_HandleSuite1& table) {
    table.host_get_handle_size = &unusedSlot<"PF_HandleSuite1::host_get_handle_size">;
    table.host_resize_handle = &unusedSlot<"PF_HandleSuite1::host_resize_handle">;
}
// Leaves PF_UpdateParamUI as the one working function. State comparison and keyframe access are
// trapped, so an effect cannot depend on parameter history that the host does not simulate.
void trapUnusedSlots(PF_ParamUtilsSuite3& table) {
    table.PF_GetCurrentState = &unusedSlot<"PF_ParamUtilsSuite3::PF_GetCurrentState">;
    table.PF_AreStatesIdentical = &unusedSlot<"PF_ParamUtilsSuite3::PF_AreStatesIdentical">;
    table.PF_IsIdenticalCheckout = &unusedSlot<"PF_ParamUtilsSuite3::PF_IsIdenticalCheckout">;
    table.PF_FindKeyframeTime = &unusedSlot<"PF_ParamUtilsSuite3::PF_FindKeyframeTime">;
    table.PF_GetKeyframeCount = &unusedSlot<"PF_ParamUtilsSuite3::PF_GetKeyframeCount">;
    table.PF_CheckoutKeyframe = &unusedSlot<"PF_ParamUtilsSuite3::PF_CheckoutKeyframe">;
    table.PF_CheckinKeyframe = &unusedSlot<"PF_ParamUtilsSuite3::PF_CheckinKeyframe">;
    table.PF_KeyIndexToTime = &unusedSlot<"PF_ParamUtilsSuite3::PF_KeyIndexToTime">;
}
// Leaves PF_AppGetColor and PF_IsRenderEngine, which answer from values a test can configure. The
// background color has a slot of its own here and is not served from the configured color table.
void trapUnusedSlots(PFAppSuite6& table) {
    table.PF_AppGetBgColor = &unusedSlot<"PFAppSuite6::PF_AppGetBgColor">;
    table.PF_AppGetLanguage = &unusedSlot<"PFAppSuite6::PF_AppGetLanguage">;
    table.PF_GetPersonalInfo = &unusedSlot<"PFAppSuite6::PF_GetPersonalInfo">;
    table.PF_GetFontStyleSheet = &unusedSlot<"PFAppSuite6::PF_GetFontStyleSheet">;
    table.PF_SetCursor = &unusedSlot<"PFAppSuite6::PF_SetCursor">;
    table.PF_AppColorPickerDialog = &unusedSlot<"PFAppSuite6::PF_AppColorPickerDialog">;
    // Mouse, invalidation and coordinate slots would need a real window behind them, and the suite
    // code has none.
    table.PF_GetMouse = &unusedSlot<"PFAppSuite6::PF_GetMouse">;
    table.PF_InvalidateRect = &unusedSlot<"PFAppSuite6::PF_InvalidateRect">;
    table.PF_ConvertLocalToGlobal = &unusedSlot<"PFAppSuite6::PF_ConvertLocalToGlobal">;
    table.PF_GetColorAtGlobalPoint = &unusedSlot<"PFAppSuite6::PF_GetColorAtGlobalPoint">;
    // Creating, updating and disposing of a progress dialog are trapped together, so an effect
    // that tries to show one already stops at creation.
    table.PF_CreateNewAppProgressDialog = &unusedSlot<"PFAppSuite6::PF_CreateNewAppProgressDialog">;
    table.PF_AppProgressDialogUpdate = &unusedSlot<"PFAppSuite6::PF_AppProgressDialogUpdate">;
    table.PF_DisposeAppProgressDialog = &unusedSlot<"PFAppSuite6::PF_DisposeAppProgressDialog">;
}
// Leaves PF_GetDrawingReference, the entry to the drawing suites: its reference is what the effect
// passes on to get a supplier and a surface.
void trapUnusedSlots(PF_EffectCustomUISuite2& table) {
    table.PF_GetContextAsyncManager = &unusedSlot<"PF_EffectCustomUISuite2::PF_GetContextAsyncManager">;
}
// Covers the conversions between layer, composition, source and frame coordinates as well as the
// info panel output. An effect that handles events has to work from the coordinates it is given
// until real functions replace these.
void trapUnusedSlots(PF_EventCallbacks& table) {
    table.layer_to_comp = &unusedSlot<"PF_EventCallbacks::layer_to_comp">;
    table.comp_to_layer = &unusedSlot<"PF_EventCallbacks::comp_to_layer">;
    table.get_comp2layer_xform = &unusedSlot<"PF_EventCallbacks::get_comp2layer_xform">;
    table.get_layer2comp_xform = &unusedSlot<"PF_EventCallbacks::get_layer2comp_xform">;
    table.source_to_frame = &unusedSlot<"PF_EventCallbacks::source_to_frame">;
    table.frame_to_source = &unusedSlot<"PF_EventCallbacks::frame_to_source">;
    table.info_draw_color = &unusedSlot<"PF_EventCallbacks::info_draw_color">;
    table.info_draw_text = &unusedSlot<"PF_EventCallbacks::info_draw_text">;
}
// Leaves only AEGP_RegisterWithAEGP, which supplies the plug-in id needed for the effect and
// stream requests.
void trapUnusedSlots(AEGP_UtilitySuite6& table) {
    // A trapped report also means that an effect cannot hide a problem in a host dialog that a
    // test would never see.
    table.AEGP_ReportInfo = &unusedSlot<"AEGP_UtilitySuite6::AEGP_ReportInfo">;
    table.AEGP_ReportInfoUnicode = &unusedSlot<"AEGP_UtilitySuite6::AEGP_ReportInfoUnicode">;
    table.AEGP_GetDriverPluginInitFuncVersion = &unusedSlot<"AEGP_UtilitySuite6::AEGP_GetDriverPluginInitFuncVersion">;
    table.AEGP_GetDriverImplementationVersion = &unusedSlot<"AEGP_UtilitySuite6::AEGP_GetDriverImplementationVersion">;
    table.AEGP_StartQuietErrors = &unusedSlot<"AEGP_UtilitySuite6::AEGP_StartQuietErrors">;
    table.AEGP_EndQuietErrors = &unusedSlot<"AEGP_UtilitySuite6::AEGP_EndQuietErrors">;
    table.AEGP_GetLastErrorMessage = &unusedSlot<"AEGP_UtilitySuite6::AEGP_GetLastErrorMessage">;
    // Undo groups come as a start and an end, and both are trapped, so a stray end is caught just
    // as a start is.
    table.AEGP_StartUndoGroup = &unusedSlot<"AEGP_UtilitySuite6::AEGP_StartUndoGroup">;
    table.AEGP_EndUndoGroup = &unusedSlot<"AEGP_UtilitySuite6::AEGP_EndUndoGroup">;
    table.AEGP_GetMainHWND = &unusedSlot<"AEGP_UtilitySuite6::AEGP_GetMainHWND">;
    table.AEGP_ShowHideAllFloaters = &unusedSlot<"AEGP_UtilitySuite6::AEGP_ShowHideAllFloaters">;
    // The palette getters would normally write through pointers. Aborting is clearer than
    // returning and leaving the caller with unwritten colors.
    table.AEGP_PaintPalGetForeColor = &unusedSlot<"AEGP_UtilitySuite6::AEGP_PaintPalGetForeColor">;
    table.AEGP_PaintPalGetBackColor = &unusedSlot<"AEGP_UtilitySuite6::AEGP_PaintPalGetBackColor">;
    table.AEGP_PaintPalSetForeColor = &unusedSlot<"AEGP_UtilitySuite6::AEGP_PaintPalSetForeColor">;
    table.AEGP_PaintPalSetBackColor = &unusedSlot<"AEGP_UtilitySuite6::AEGP_PaintPalSetBackColor">;
    table.AEGP_CharPalGetFillColor = &unusedSlot<"AEGP_UtilitySuite6::AEGP_CharPalGetFillColor">;
    table.AEGP_CharPalGetStrokeColor = &unusedSlot<"AEGP_UtilitySuite6::AEGP_CharPalGetStrokeColor">;
    table.AEGP_CharPalSetFillColor = &unusedSlot<"AEGP_UtilitySuite6::AEGP_CharPalSetFillColor">;
    table.AEGP_CharPalSetStrokeColor = &unusedSlot<"AEGP_UtilitySuite6::AEGP_CharPalSetStrokeColor">;
    table.AEGP_CharPalIsFillColorUIFrontmost = &unusedSlot<"AEGP_UtilitySuite6::AEGP_CharPalIsFillColorUIFrontmost">;
    table.AEGP_ConvertFpLongToHSFRatio = &unusedSlot<"AEGP_UtilitySuite6::AEGP_ConvertFpLongToHSFRatio">;
    table.AEGP_ConvertHSFRatioToFpLong = &unusedSlot<"AEGP_UtilitySuite6::AEGP_ConvertHSFRatioToFpLong">;
    table.AEGP_CauseIdleRoutinesToBeCalled = &unusedSlot<"AEGP_UtilitySuite6::AEGP_CauseIdleRoutinesToBeCalled">;
    table.AEGP_GetSuppressInteractiveUI = &unusedSlot<"AEGP_UtilitySuite6::AEGP_GetSuppressInteractiveUI">;
    table.AEGP_WriteToOSConsole = &unusedSlot<"AEGP_UtilitySuite6::AEGP_WriteToOSConsole">;
    table.AEGP_WriteToDebugLog = &unusedSlot<"AEGP_UtilitySuite6::AEGP_WriteToDebugLog">;
    // Scripting is trapped from the availability query onwards, so an effect that only asks
    // whether it could run a script is stopped as well.
    table.AEGP_IsScriptingAvailable = &unusedSlot<"AEGP_UtilitySuite6::AEGP_IsScriptingAvailable">;
    table.AEGP_ExecuteScript = &unusedSlot<"AEGP_UtilitySuite6::AEGP_ExecuteScript">;
    table.AEGP_HostIsActivated = &unusedSlot<"AEGP_UtilitySuite6::AEGP_HostIsActivated">;
    table.AEGP_GetPluginPlatformRef = &unusedSlot<"AEGP_UtilitySuite6::AEGP_GetPluginPlatformRef">;
    table.AEGP_UpdateFontList = &unusedSlot<"AEGP_UtilitySuite6::AEGP_UpdateFontList">;
    table.AEGP_GetPluginPaths = &unusedSlot<"AEGP_UtilitySuite6::AEGP_GetPluginPaths">;
}
// Leaves AEGP_GetNewEffectForEffect. Layer, time and camera queries are trapped, because an
// EffectRef holds just a plug-in id and has nothing to answer them from.
void trapUnusedSlots(AEGP_PFInterfaceSuite1& table) {
    table.AEGP_GetEffectLayer = &unusedSlot<"AEGP_PFInterfaceSuite1::AEGP_GetEffectLayer">;
    table.AEGP_ConvertEffectToCompTime = &unusedSlot<"AEGP_PFInterfaceSuite1::AEGP_ConvertEffectToCompTime">;
    table.AEGP_GetEffectCamera = &unusedSlot<"AEGP_PFInterfaceSuite1::AEGP_GetEffectCamera">;
    table.AEGP_GetEffectCameraMatrix = &unusedSlot<"AEGP_PFInterfaceSuite1::AEGP_GetEffectCameraMatrix">;
}
// Leaves fetching a stream by parameter index and disposing of it. That matches StreamRef, which
// stores an index and no value, expression or name.
void trapUnusedSlots(AEGP_StreamSuite6& table) {
    table.AEGP_IsStreamLegal = &unusedSlot<"AEGP_StreamSuite6::AEGP_IsStreamLegal">;
    table.AEGP_CanVaryOverTime = &unusedSlot<"AEGP_StreamSuite6::AEGP_CanVaryOverTime">;
    table.AEGP_GetValidInterpolations = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetValidInterpolations">;
    table.AEGP_GetNewLayerStream = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetNewLayerStream">;
    table.AEGP_GetEffectNumParamStreams = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetEffectNumParamStreams">;
    table.AEGP_GetNewMaskStream = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetNewMaskStream">;
    table.AEGP_GetStreamName = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetStreamName">;
    table.AEGP_GetStreamUnitsText = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetStreamUnitsText">;
    table.AEGP_GetStreamProperties = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetStreamProperties">;
    table.AEGP_IsStreamTimevarying = &unusedSlot<"AEGP_StreamSuite6::AEGP_IsStreamTimevarying">;
    table.AEGP_GetStreamType = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetStreamType">;
    // Reading, setting and disposing of stream values are all trapped, so parameter values cannot
    // reach the effect by way of streams.
    table.AEGP_GetNewStreamValue = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetNewStreamValue">;
    table.AEGP_DisposeStreamValue = &unusedSlot<"AEGP_StreamSuite6::AEGP_DisposeStreamValue">;
    table.AEGP_SetStreamValue = &unusedSlot<"AEGP_StreamSuite6::AEGP_SetStreamValue">;
    table.AEGP_GetLayerStreamValue = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetLayerStreamValue">;
    table.AEGP_GetExpressionState = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetExpressionState">;
    table.AEGP_SetExpressionState = &unusedSlot<"AEGP_StreamSuite6::AEGP_SetExpressionState">;
    table.AEGP_GetExpression = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetExpression">;
    table.AEGP_SetExpression = &unusedSlot<"AEGP_StreamSuite6::AEGP_SetExpression">;
    // With duplication trapped, a stream reference from this suite has exactly one allocation
    // behind it, which disposeStream deletes. A working version would have to allocate a second
    // StreamRef and take it in the ledger, not return the same pointer.
    table.AEGP_DuplicateStreamRef = &unusedSlot<"AEGP_StreamSuite6::AEGP_DuplicateStreamRef">;
    table.AEGP_GetUniqueStreamID = &unusedSlot<"AEGP_StreamSuite6::AEGP_GetUniqueStreamID">;
}
// Leaves AEGP_SetDynamicStreamFlag, whose calls end up in the recorder with the parameter index of
// the stream.
void trapUnusedSlots(AEGP_DynamicStreamSuite4& table) {
    // This slot and the other getters of new stream references in this table are trapped, so the
    // streams handled here come from AEGP_GetNewEffectStreamByIndex. That matters because
    // setDynamicStreamFlag casts its argument to StreamRef without being able to check it.
    table.AEGP_GetNewStreamRefForLayer = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetNewStreamRefForLayer">;
    table.AEGP_GetNewStreamRefForMask = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetNewStreamRefForMask">;
    table.AEGP_GetStreamDepth = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetStreamDepth">;
    table.AEGP_GetStreamGroupingType = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetStreamGroupingType">;
    table.AEGP_GetNumStreamsInGroup = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetNumStreamsInGroup">;
    // The effect can set flags but not read them back. Tests see the result through the recorder,
    // and the effect must decide without relying on the host's current state.
    table.AEGP_GetDynamicStreamFlags = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetDynamicStreamFlags">;
    table.AEGP_GetNewStreamRefByIndex = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetNewStreamRefByIndex">;
    table.AEGP_GetNewStreamRefByMatchname = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetNewStreamRefByMatchname">;
    // Deleting, reordering, duplicating and adding would change the stream tree, and the host
    // keeps no such tree, only flags for each parameter index.
    table.AEGP_DeleteStream = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_DeleteStream">;
    table.AEGP_ReorderStream = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_ReorderStream">;
    table.AEGP_DuplicateStream = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_DuplicateStream">;
    table.AEGP_SetStreamName = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_SetStreamName">;
    table.AEGP_CanAddStream = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_CanAddStream">;
    table.AEGP_AddStream = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_AddStream">;
    table.AEGP_GetMatchName = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetMatchName">;
    table.AEGP_GetNewParentStreamRef = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetNewParentStreamRef">;
    table.AEGP_GetStreamIsModified = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetStreamIsModified">;
    table.AEGP_GetStreamIndexInParent = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetStreamIndexInParent">;
    table.AEGP_IsSeparationLeader = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_IsSeparationLeader">;
    table.AEGP_AreDimensionsSeparated = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_AreDimensionsSeparated">;
    table.AEGP_SetDimensionsSeparated = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_SetDimensionsSeparated">;
    table.AEGP_GetSeparationFollower = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetSeparationFollower">;
    table.AEGP_IsSeparationFollower = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_IsSeparationFollower">;
    table.AEGP_GetSeparationLeader = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetSeparationLeader">;
    table.AEGP_GetSeparationDimension = &unusedSlot<"AEGP_DynamicStreamSuite4::AEGP_GetSeparationDimension">;
}
// Leaves AEGP_DisposeEffect, the partner of AEGP_GetNewEffectForEffect in the interface suite. The
// two sit in different suites, so an effect must have both to get a reference and return it.
void trapUnusedSlots(AEGP_EffectSuite4& table) {
    table.AEGP_GetLayerNumEffects = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetLayerNumEffects">;
    // If a function that hands out effect references is implemented, it must allocate an EffectRef
    // and take "effect" in the ledger, because disposeEffect deletes and gives back any non-null
    // reference.
    table.AEGP_GetLayerEffectByIndex = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetLayerEffectByIndex">;
    table.AEGP_GetInstalledKeyFromLayerEffect = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetInstalledKeyFromLayerEffect">;
    table.AEGP_GetEffectParamUnionByIndex = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetEffectParamUnionByIndex">;
    table.AEGP_GetEffectFlags = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetEffectFlags">;
    table.AEGP_SetEffectFlags = &unusedSlot<"AEGP_EffectSuite4::AEGP_SetEffectFlags">;
    table.AEGP_ReorderEffect = &unusedSlot<"AEGP_EffectSuite4::AEGP_ReorderEffect">;
    table.AEGP_EffectCallGeneric = &unusedSlot<"AEGP_EffectSuite4::AEGP_EffectCallGeneric">;
    table.AEGP_ApplyEffect = &unusedSlot<"AEGP_EffectSuite4::AEGP_ApplyEffect">;
    table.AEGP_DeleteLayerEffect = &unusedSlot<"AEGP_EffectSuite4::AEGP_DeleteLayerEffect">;
    table.AEGP_GetNumInstalledEffects = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetNumInstalledEffects">;
    table.AEGP_GetNextInstalledEffect = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetNextInstalledEffect">;
    table.AEGP_GetEffectName = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetEffectName">;
    table.AEGP_GetEffectMatchName = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetEffectMatchName">;
    table.AEGP_GetEffectCategory = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetEffectCategory">;
    table.AEGP_DuplicateEffect = &unusedSlot<"AEGP_EffectSuite4::AEGP_DuplicateEffect">;
    // The mask functions are trapped as a group, from counting masks to assigning them.
    table.AEGP_NumEffectMask = &unusedSlot<"AEGP_EffectSuite4::AEGP_NumEffectMask">;
    table.AEGP_GetEffectMaskID = &unusedSlot<"AEGP_EffectSuite4::AEGP_GetEffectMaskID">;
    table.AEGP_AddEffectMask = &unusedSlot<"AEGP_EffectSuite4::AEGP_AddEffectMask">;
    table.AEGP_RemoveEffectMask = &unusedSlot<"AEGP_EffectSuite4::AEGP_RemoveEffectMask">;
    table.AEGP_SetEffectMask = &unusedSlot<"AEGP_EffectSuite4::AEGP_SetEffectMask">;
}
// Leaves NewImageFromBuffer and ReleaseObject, so images are the one kind of object the effect can
// create here.
void trapUnusedSlots(DRAWBOT_SupplierSuite1& table) {
    // Before pens, brushes, fonts or paths get real functions, releaseObject must learn to tell
    // objects apart, since it now gives back "image" for whatever it receives.
    table.NewPen = &unusedSlot<"DRAWBOT_SupplierSuite1::NewPen">;
    table.NewBrush = &unusedSlot<"DRAWBOT_SupplierSuite1::NewBrush">;
    table.SupportsText = &unusedSlot<"DRAWBOT_SupplierSuite1::SupportsText">;
    table.GetDefaultFontSize = &unusedSlot<"DRAWBOT_SupplierSuite1::GetDefaultFontSize">;
    table.NewDefaultFont = &unusedSlot<"DRAWBOT_SupplierSuite1::NewDefaultFont">;
    table.NewPath = &unusedSlot<"DRAWBOT_SupplierSuite1::NewPath">;
    // The effect cannot ask which pixel layouts are supported or preferred. It has to pick one
    // itself, and the recorder stores that choice with the image.
    table.SupportsPixelLayoutBGRA = &unusedSlot<"DRAWBOT_SupplierSuite1::SupportsPixelLayoutBGRA">;
    table.PrefersPixelLayoutBGRA = &unusedSlot<"DRAWBOT_SupplierSuite1::PrefersPixelLayoutBGRA">;
    table.SupportsPixelLayoutARGB = &unusedSlot<"DRAWBOT_SupplierSuite1::SupportsPixelLayoutARGB">;
    table.PrefersPixelLayoutARGB = &unusedSlot<"DRAWBOT_SupplierSuite1::PrefersPixelLayoutARGB">;
    // Objects have no reference count: one creation is matched by one release. Retaining would
    // need a matching take in the ledger.
    table.RetainObject = &unusedSlot<"DRAWBOT_SupplierSuite1::RetainObject">;
}
// Leaves pushing and popping the state, transforming and drawing an image, the four calls that are
// recorded or balanced in the ledger. Other ways of drawing are trapped so that nothing can be
// painted without leaving a record.
void trapUnusedSlots(DRAWBOT_SurfaceSuite2& table) {
    table.PaintRect = &unusedSlot<"DRAWBOT_SurfaceSuite2::PaintRect">;
    table.FillPath = &unusedSlot<"DRAWBOT_SurfaceSuite2::FillPath">;
    table.StrokePath = &unusedSlot<"DRAWBOT_SurfaceSuite2::StrokePath">;
    // Clipping is trapped, so a recorded draw is described by its matrix, origin and alpha alone.
    table.Clip = &unusedSlot<"DRAWBOT_SurfaceSuite2::Clip">;
    table.GetClipBounds = &unusedSlot<"DRAWBOT_SurfaceSuite2::GetClipBounds">;
    table.IsWithinClipBounds = &unusedSlot<"DRAWBOT_SurfaceSuite2::IsWithinClipBounds">;
    table.DrawString = &unusedSlot<"DRAWBOT_SurfaceSuite2::DrawString">;
    // A policy change would affect how an image looks without showing up in a DrawRecord, so
    // setting one stops the test.
    table.SetInterpolationPolicy = &unusedSlot<"DRAWBOT_SurfaceSuite2::SetInterpolationPolicy">;
    table.GetInterpolationPolicy = &unusedSlot<"DRAWBOT_SurfaceSuite2::GetInterpolationPolicy">;
    table.SetAntiAliasPolicy = &unusedSlot<"DRAWBOT_SurfaceSuite2::SetAntiAliasPolicy">;
    table.GetAntiAliasPolicy = &unusedSlot<"DRAWBOT_SurfaceSuite2::GetAntiAliasPolicy">;
    table.Flush = &unusedSlot<"DRAWBOT_SurfaceSuite2::Flush">;
    table.GetTransformToScreenScale = &unusedSlot<"DRAWBOT_SurfaceSuite2::GetTransformToScreenScale">;
}
// Leaves AcquireSuite and ReleaseSuite, which makeBasicSuite sets straight after this call.
void trapUnusedSlots(SPBasicSuite& table) {
    table.IsEqual = &unusedSlot<"SPBasicSuite::IsEqual">;
    // Allocating, freeing and reallocating are trapped together, so blocks of host memory have to
    // come from the handle suite, where the meter and the ledger see them.
    table.AllocateBlock = &unusedSlot<"SPBasicSuite::AllocateBlock">;
    table.FreeBlock = &unusedSlot<"SPBasicSuite::FreeBlock">;
    table.ReallocateBlock = &unusedSlot<"SPBasicSuite::ReallocateBlock">;
    table.Undefined = &unusedSlot<"SPBasicSuite::Undefined">;
}

}  // namespace vesk::hostsim

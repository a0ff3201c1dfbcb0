// Traps in every host table slot the module must not call, so a stray call fails loudly by name
#pragma once

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "AE_EffectUI.h"
#include "AE_GeneralPlug.h"
#include "DrawbotSuite.h"
#include "SPBasic.h"

namespace vesk::hostsim {

// Points every slot of a host table that the module never calls at a function
// that reports the table and slot by name and aborts.
void trapUnusedSlots(PF_InteractCallbacks& table);
void trapUnusedSlots(PF_PreRenderCallbacks& table);
void trapUnusedSlots(PF_ANSICallbacks& table);
void trapUnusedSlots(PF_ColorCallbacks& table);
void trapUnusedSlots(_PF_UtilCallbacks& table);
void trapUnusedSlots(PF_HandleSuite1& table);
void trapUnusedSlots(PF_ParamUtilsSuite3& table);
void trapUnusedSlots(PFAppSuite6& table);
void trapUnusedSlots(PF_EffectCustomUISuite2& table);
void trapUnusedSlots(PF_EventCallbacks& table);
void trapUnusedSlots(AEGP_UtilitySuite6& table);
void trapUnusedSlots(AEGP_PFInterfaceSuite1& table);
void trapUnusedSlots(AEGP_StreamSuite6& table);
void trapUnusedSlots(AEGP_DynamicStreamSuite4& table);
void trapUnusedSlots(AEGP_EffectSuite4& table);
void trapUnusedSlots(DRAWBOT_SupplierSuite1& table);
void trapUnusedSlots(DRAWBOT_SurfaceSuite2& table);
void trapUnusedSlots(SPBasicSuite& table);

}  // namespace vesk::hostsim

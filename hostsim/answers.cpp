// The scripted answers' arithmetic: full-resolution sizes, values over time, abort plans per host and per thread
#include "hostsim/answers.h"

#include <algorithm>

namespace vesk::hostsim {
namespace {

// The calling host thread's own abort plan; -1: none.
thread_local int64_t threadAbortAfter = -1;
thread_local int64_t threadPolls = 0;

double ratioOr1(const PF_RationalScale& r) { return r.den == 0 ? 1.0 : double(r.num) / double(r.den); }

A_long fullResolution(int32_t size, const PF_RationalScale& factor) {
    const double ratio = ratioOr1(factor);
    const double full = ratio > 0 ? size / ratio + 0.5 : double(size);
    return A_long(std::min(full, 2147483647.0));
}

}  // namespace

Answers::Answers() {
    appColors[PF_App_Color_PANEL_BACKGROUND] = {0x2000, 0x2000, 0x2000};
    appColors[PF_App_Color_TEXT] = {0xC000, 0xC000, 0xC000};
}

void Answers::setDownsample(PF_RationalScale x, PF_RationalScale y) {
    downsampleX_ = x;
    downsampleY_ = y;
}

A_long Answers::fullWidth(int32_t size) const { return fullResolution(size, downsampleX_); }
A_long Answers::fullHeight(int32_t size) const { return fullResolution(size, downsampleY_); }

void Answers::valueAtTime(PF_ParamIndex index, A_long time, A_u_long timeScale, PF_ParamDef& param) const {
    auto it = sliderOverTime.find(index);
    if (it != sliderOverTime.end()) param.u.fs_d.value = it->second(time, timeScale);
}

void Answers::abortAfterPolls(int64_t polls) {
    abortPolls_ = 0;
    abortAfter_ = polls;
}

void Answers::abortThisThreadAfterPolls(int64_t polls) {
    threadPolls = 0;
    threadAbortAfter = polls;
}

bool Answers::pollAbort() {
    const int64_t n = ++abortPolls_;
    const int64_t after = abortAfter_.load();
    const bool threadStop = threadAbortAfter >= 0 && ++threadPolls > threadAbortAfter;
    return abortNow_.load() || (after >= 0 && n > after) || threadStop;
}

}  // namespace vesk::hostsim

// The action dispatch every effect of the bundle shares: instances behind their data pointers, failures told and turned into statuses
#include "ports/ofx/effect_entry.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "ports/ofx/ofx_failure.h"

namespace vesk::ports {
namespace {

// An instance's state lives behind its own data pointer. Hosts have been
// seen to hand the descriptor's handle back as the instance's; that works
// the same way, since the pointer is the handle's own.
EffectInstance* instanceOf(const PropertySet& effect) {
    return static_cast<EffectInstance*>(effect.getPointer(kOfxPropInstanceData));
}

void createInstance(const EffectKind& kind, const HostSuites& s, OfxImageEffectHandle handle) {
    const PropertySet effect = effectProperties(s, handle);
    std::unique_ptr<EffectInstance> instance = kind.create(s, handle);
    instance->showControls(s);
    // A host that creates an instance again on the same handle without
    // destroying it first would otherwise lose the first one's state.
    std::unique_ptr<EffectInstance> previous(instanceOf(effect));
    effect.setPointer(kOfxPropInstanceData, instance.get());
    instance.release();
}

void destroyInstance(const HostSuites& s, OfxImageEffectHandle handle) {
    const PropertySet effect = effectProperties(s, handle);
    std::unique_ptr<EffectInstance> instance(instanceOf(effect));
    effect.setPointer(kOfxPropInstanceData, nullptr);
}

// The instance an action is for. One the host never created (an action sent
// before create-instance, or after a create that failed) is looked up for
// this action alone.
template <class Action>
OfxStatus withInstance(const EffectKind& kind, const HostSuites& s, OfxImageEffectHandle handle, Action&& action) {
    EffectInstance* instance = instanceOf(effectProperties(s, handle));
    if (instance != nullptr) return action(*instance);
    const std::unique_ptr<EffectInstance> transient = kind.create(s, handle);
    return action(*transient);
}

OfxStatus dispatch(const EffectKind& kind, const char* action, OfxImageEffectHandle handle,
                   OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
    if (std::strcmp(action, kOfxActionLoad) == 0) {
        loadSuites();
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxActionUnload) == 0) return kOfxStatOK;
    const HostSuites s = hostSuites();
    auto in = [&] { return PropertySet(*s.property, inArgs); };
    auto out = [&] { return PropertySet(*s.property, outArgs); };
    if (std::strcmp(action, kOfxActionDescribe) == 0) {
        kind.describe(s, handle);
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
        kind.describeInContext(s, handle, in());
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxActionCreateInstance) == 0) {
        createInstance(kind, s, handle);
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxActionDestroyInstance) == 0) {
        destroyInstance(s, handle);
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxImageEffectActionRender) == 0)
        return withInstance(kind, s, handle, [&](const EffectInstance& i) {
            i.render(s, in());
            return kOfxStatOK;
        });
    if (std::strcmp(action, kOfxImageEffectActionGetRegionOfDefinition) == 0)
        return withInstance(kind, s, handle, [&](const EffectInstance& i) {
            i.regionOfDefinition(s, in(), out());
            return kOfxStatOK;
        });
    if (std::strcmp(action, kOfxImageEffectActionGetRegionsOfInterest) == 0)
        return withInstance(kind, s, handle, [&](const EffectInstance& i) {
            i.regionsOfInterest(s, in(), out());
            return kOfxStatOK;
        });
    if (std::strcmp(action, kOfxImageEffectActionIsIdentity) == 0)
        return withInstance(kind, s, handle, [&](const EffectInstance& i) {
            return i.isIdentity(s, in(), out()) ? kOfxStatOK : kOfxStatReplyDefault;
        });
    if (std::strcmp(action, kOfxImageEffectActionGetClipPreferences) == 0)
        return withInstance(kind, s, handle, [&](const EffectInstance& i) {
            i.clipPreferences(s, out());
            return kOfxStatOK;
        });
    if (std::strcmp(action, kOfxActionInstanceChanged) == 0)
        return withInstance(kind, s, handle, [&](const EffectInstance& i) {
            i.instanceChanged(s, in());
            return kOfxStatOK;
        });
    // Nothing is kept between actions, so there is nothing to purge, and
    // nothing to gather before or after a batch of changes.
    if (std::strcmp(action, kOfxActionPurgeCaches) == 0 || std::strcmp(action, kOfxActionBeginInstanceChanged) == 0 ||
        std::strcmp(action, kOfxActionEndInstanceChanged) == 0)
        return kOfxStatOK;
    return kOfxStatReplyDefault;
}

// What the user reads when an action fails, through the host's message suite.
// The text goes in as an argument: a '%' in it must never be read as a format.
void tell(OfxImageEffectHandle handle, const std::string& text) {
    if (text.empty()) return;
    try {
        const HostSuites s = hostSuites();
        if (s.message != nullptr) s.message->message(handle, kOfxMessageError, "", "%s", text.c_str());
    } catch (const OfxFailure&) {
        // No host to tell: the status alone goes back.
    }
}

}  // namespace

OfxStatus runAction(const EffectKind& kind, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs) {
    if (action == nullptr) return kOfxStatErrBadHandle;
    auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    try {
        return dispatch(kind, action, effect, inArgs, outArgs);
    } catch (const OfxFailure& failure) {
        tell(effect, failure.message);
        return failure.status;
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (const std::exception& e) {
        tell(effect, std::string(kind.displayName) + ": " + e.what());
        return kOfxStatFailed;
    } catch (...) {
        return kOfxStatErrUnknown;
    }
}

}  // namespace vesk::ports

// The effect loaded into the simulated host for the tool's commands, set up and torn down as a host would
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "cli/options.h"
#include "hostsim/host.h"

namespace vesk::cli {

// A command of the effect that did not succeed; carries the host error code.
class EffectError : public std::runtime_error {
public:
    EffectError(const std::string& what, PF_Err code) : std::runtime_error(what), code_(code) {}
    PF_Err code() const { return code_; }

private:
    PF_Err code_;
};

// The effect loaded into the simulated host, set up the way the host does it
// before the first frame: global set-up, then parameter set-up. Global
// set-down runs when it goes away. Only one may exist at a time.
class EffectHost {
public:
    EffectHost();
    ~EffectHost();
    EffectHost(const EffectHost&) = delete;
    EffectHost& operator=(const EffectHost&) = delete;

    hostsim::Host& host() { return *host_; }
    // Sets the controls the user gave; the others keep their defaults.
    void apply(const EffectValues& values);
    // The same on one frame's own copy of the values.
    static void apply(const EffectValues& values, hostsim::FrameState& frame);
    // Throws EffectError unless `err` is 0, with the effect's own message when
    // it left one in the host's return-message field.
    void check(PF_Err err, const std::string& what);
    // The same for one frame, with the message it left in its own record.
    static void check(PF_Err err, const std::string& what, const std::string& message);

private:
    std::unique_ptr<hostsim::Host> host_;
};

// The module's two exports, linked into the tool.
hostsim::EntryPoints moduleEntryPoints();

}  // namespace vesk::cli

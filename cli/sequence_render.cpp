// Renders a numbered sequence through the host's effect, frames overlapping on the shared pool
#include "cli/sequence_render.h"

#include <map>
#include <memory>
#include <mutex>

#include "cli/interrupt_scope.h"
#include "cli/world_convert.h"

namespace vesk::cli {
namespace {

// Worlds of the custom shape layer, one per depth, built when first needed.
class ShapeWorlds {
public:
    explicit ShapeWorlds(const std::optional<Image>& shape) : shape_(shape) {}
    hostsim::World* at(int32_t depth) {
        if (!shape_) return nullptr;
        std::lock_guard<std::mutex> g(lock_);
        // Indexing inserts a null entry for a new depth, and the world is built under the lock, so
        // frames of equal depth share one. The returned pointer stays valid until this object is
        // destroyed.
        std::unique_ptr<hostsim::World>& w = worlds_[depth];
        if (!w) w = makeWorld(*shape_, depth);
        return w.get();
    }

private:
    const std::optional<Image>& shape_;
    std::mutex lock_;
    std::map<int32_t, std::unique_ptr<hostsim::World>> worlds_;
};

void renderOne(EffectHost& effect, const SequenceJob& job, const hostsim::FrameState& base, ShapeWorlds& shapes,
               int64_t frame, const std::string& inName, const std::string& outName,
               const std::function<void(double)>& progress) {
    // The classic protocol knows no overscan: it gets the layer's own area.
    const InputLayer input = readInputLayer(inName, job.depth, job.request.classic);
    FrameRequest request = job.request;
    request.depth = input.world->depth();
    if (request.classic && request.depth == 2)
        throw ImageError("--path classic renders at --depth 8 or 16 only, and '" + inName +
                         "' is a float picture (give --depth 8 or 16)");
    request.progress = [&](int32_t done, int32_t total) { progress(double(done) / double(total)); };
    const PicturePlace& source = input.place;
    hostsim::FrameState state = base;
    state.input = input.world.get();
    state.inputOriginX = source.left;
    state.inputOriginY = source.top;
    state.layerWidth = source.layerWidth;
    state.layerHeight = source.layerHeight;
    state.shape = shapes.at(request.depth);
    state.time = A_long(frame);
    EffectHost::apply(job.controls.at(job.rampSpan.position(frame)), state);
    RenderedFrame rendered = renderLayer(effect, state, request);
    writeRendered(outName, rendered, source);
}

}  // namespace

SequenceSummary renderSequence(EffectHost& effect, const SequenceJob& job, const FrameBudget& budget) {
    ShapeWorlds shapes(job.shape);
    const hostsim::FrameState base = effect.host().frameState();
    InterruptScope interrupt(effect.host());
    const SequenceBatch batch{"render",         job.input,       job.output,      job.frames,
                              job.skipExisting, job.stopOnError, job.showProgress};
    return runSequenceBatch(
        batch, budget.framesInFlight,
        [&](int64_t frame, const std::string& in, const std::string& out, const std::function<void(double)>& progress) {
            renderOne(effect, job, base, shapes, frame, in, out, progress);
        });
}

}  // namespace vesk::cli

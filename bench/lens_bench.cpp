// The Lens effect's speed and memory against the first effect's gather on the same night frame, and a check of its cost model
//
//   vesk_lens_bench [--quick] [--workers 1,2,all] [--sizes 1080,4k] [--depths 8,32]
//                   [--cases 15,60,100,flat] [--rounds N] [--sections cases,memory,crossover,model]
//                   [--terms]   [--sections profile --radius R --frames N]
//
// cases:     per frame size, depth and worker count, the Lens frame (Circle,
//            the cost model's method) against the first effect's CPU frame at
//            the same radius and gain 20, alternating the two in pairs over
//            several rounds, medians; the ratio, the method, every method's
//            modelled cost and its target with PASS or MISS. Then two
//            workers against one on each case.
// memory:    the growth of peak resident memory around one 4K float frame at
//            radius 500 of each effect, each in a fresh process, and what the
//            Lens frame's transforms hold.
// crossover: for every built-in shape and the six-bladed iris, the radii
//            (1..500, 1080p) at which the cost model moves from one method to
//            the next.
// model:     at a few radii, each method forced, measured on one worker
//            beside the model's estimate, the constants that fit the
//            measurements best, and whether the model's pick is within 15% of
//            the fastest method (--terms: each measurement's terms too).
// profile:   (only when asked for) Lens frames alone at --radius, for perf.
//
// The machines are shared: quote the ratios of one run, not the times.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/demo_scene.h"
#include "cli/processor_count.h"
#include "cli/world_convert.h"
#include "cpu/gather_dispatch.h"
#include "cpu/lens/lens_fields.h"
#include "cpu/lens/lens_gather.h"
#include "exec/executor.h"
#include "hostsim/world.h"
#include "kernel/aperture_mask.h"
#include "render/lens_frame.h"
#include "render/render_frame.h"

namespace vesk {
namespace {

constexpr float kGain = 20.0f;

struct Options {
    std::vector<int32_t> workers;  // 0: every usable processor
    std::vector<int32_t> heights = {1080, 2160};
    std::vector<int32_t> depths = {kDepth8, kDepthFloat};
    std::vector<std::string> cases = {"15", "60", "100", "flat"};
    std::vector<std::string> sections = {"cases", "memory", "crossover", "model"};
    int32_t rounds = 0;  // 0: 5 at 1080p, 3 at 4K
    bool quick = false;
    bool terms = false;        // model: print each measurement's terms, for fitting elsewhere
    float profileRadius = 60;  // profile: Lens frames only, for perf
    int32_t profileFrames = 10;
};

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

int32_t widthFor(int32_t height) { return height == 2160 ? 3840 : 1920; }
const char* sizeName(int32_t height) { return height == 2160 ? "4K" : "1080p"; }
const char* depthName(int32_t depth) { return depth == kDepthFloat ? "float" : "8-bit"; }

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

PixelView viewOf(hostsim::World& world) {
    PixelView view;
    view.pixels = world.world().data;
    view.width = world.width();
    view.height = world.height();
    view.rowBytes = int64_t(world.world().rowbytes);
    view.depth = world.depth();
    return view;
}

// One night frame at one size and depth, with its output.
struct Scene {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    std::unique_ptr<hostsim::World> input;
    std::unique_ptr<hostsim::World> output;
    RenderInputs inputs;
    PixelView destination;
    RenderContext context;
};

std::unique_ptr<Scene> makeScene(const cli::Image& night, int32_t depth) {
    auto scene = std::make_unique<Scene>();
    scene->width = night.width;
    scene->height = night.height;
    scene->depth = depth;
    scene->input = cli::makeWorld(night, depth);
    scene->output = std::make_unique<hostsim::World>(night.width, night.height, depth);
    scene->inputs.source = viewOf(*scene->input);
    scene->destination = viewOf(*scene->output);
    scene->context.width = night.width;
    scene->context.height = night.height;
    scene->context.inputBounds = Rect{0, 0, night.width, night.height};
    return scene;
}

RenderSettings firstSettings(float radius, int32_t samples) {
    RenderSettings s;
    s.radius = radius;
    s.gain = kGain;
    s.sampleCount = samples;
    s.cpuOnly = 1;
    return s;
}

LensSettings lensSettings(float radius, LensShape shape = LensShape::circle) {
    LensSettings s;
    s.base.radius = radius;
    s.base.gain = kGain;
    s.aperture.shape = shape;
    return s;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double runFirst(Scene& scene, float radius, int32_t samples) {
    const auto start = std::chrono::steady_clock::now();
    if (!renderFrame(scene.inputs, scene.destination, firstSettings(radius, samples), scene.context, nullptr))
        throw std::runtime_error("the first effect's frame stopped");
    return msSince(start);
}

double runLens(Scene& scene, float radius, std::optional<LensMethod> method, LensReport* report) {
    LensReport local;
    const auto start = std::chrono::steady_clock::now();
    if (!renderLensFrame(scene.inputs, scene.destination, lensSettings(radius), scene.context,
                         report != nullptr ? report : &local, method))
        throw std::runtime_error("the Lens frame stopped");
    return msSince(start);
}

// Runs every job once untimed, then `rounds` rounds in an order that turns
// by one each round, so that no job always follows the same one; medians.
std::vector<double> alternate(const std::vector<std::function<double()>>& jobs, int32_t rounds) {
    for (const auto& job : jobs) job();
    std::vector<std::vector<double>> times(jobs.size());
    for (int32_t r = 0; r < rounds; ++r)
        for (size_t k = 0; k < jobs.size(); ++k) {
            const size_t j = (k + size_t(r)) % jobs.size();
            times[j].push_back(jobs[j]());
        }
    std::vector<double> medians;
    for (const auto& t : times) medians.push_back(median(t));
    return medians;
}

// The mask and the plan the driver makes for a Lens frame of this size.
struct Planned {
    ApertureMask mask;
    LensPlan plan;
    int32_t fieldCount = 0;
};

Planned planFor(int32_t width, int32_t height, float radius, LensShape shape = LensShape::circle) {
    const LensSettings settings = lensSettings(radius, shape);
    const SanitizedSettings s = sanitizeSettings(settings.base);
    RenderContext context;
    context.width = width;
    context.height = height;
    Planned p;
    p.mask = buildApertureMask(apertureRequest(s, sanitizeLensAperture(settings.aperture), context), RenderInputs{});
    p.fieldCount = lensFieldLayout(s, settings.weighting).fieldCount;
    p.plan = planLensGather(p.mask, width, height, p.fieldCount);
    return p;
}

std::string modelCosts(const LensPlan& plan) {
    char text[160];
    std::snprintf(text, sizeof text, "direct %.0f  spans %.0f  fft %.0f", plan.directCost / 1e6, plan.spanCost / 1e6,
                  plan.fftCost / 1e6);
    return text;
}

const char* verdict(bool pass) { return pass ? "PASS" : "MISS"; }

// ---- cases ----------------------------------------------------------------

struct CaseResult {
    std::string key;  // frame, depth and case, without the workers
    int32_t workers = 0;
    double lensMs = 0.0;
};

struct Case {
    std::string name;
    float radius;
    int32_t samples;  // the first effect's
    double target;    // at most this ratio
};

const std::map<std::string, Case> kCases = {
    {"15", {"15", 15.0f, 96, 0.6}},
    {"60", {"60", 60.0f, 1000, 0.1}},
    {"100", {"100", 100.0f, 384, 0.25}},
};

void runCases(Scene& scene, const Options& options, int32_t workers, std::vector<CaseResult>& results) {
    const int32_t rounds = options.rounds > 0 ? options.rounds : (scene.height >= 2160 ? 3 : 5);
    char frame[64];
    std::snprintf(frame, sizeof frame, "%-5s %-5s", sizeName(scene.height), depthName(scene.depth));
    for (const std::string& name : options.cases) {
        if (name == "flat") {
            const std::array<float, 3> radii = {150.0f, 300.0f, 500.0f};
            std::array<LensReport, 3> reports;
            std::vector<std::function<double()>> jobs;
            for (size_t k = 0; k < radii.size(); ++k)
                jobs.push_back([&, k] { return runLens(scene, radii[k], {}, &reports[k]); });
            const std::vector<double> t = alternate(jobs, rounds);
            const double ratio = t[2] / t[0];
            std::printf(
                "%s w=%-2d flat  lens r150 %8.1f ms [%s]  r300 %8.1f ms [%s]  r500 %8.1f ms [%s]"
                "  r500/r150 %.2f  target <= 1.50  %s\n",
                frame, workers, t[0], lensMethodName(reports[0].method), t[1], lensMethodName(reports[1].method), t[2],
                lensMethodName(reports[2].method), ratio, verdict(ratio <= 1.5));
            for (size_t k = 0; k < radii.size(); ++k)
                std::printf("%*s model ms r%.0f: %s\n", 22, "", double(radii[k]),
                            modelCosts(planFor(scene.width, scene.height, radii[k]).plan).c_str());
            for (size_t k = 0; k < radii.size(); ++k)
                results.push_back({std::string(frame) + " flat r" + std::to_string(int(radii[k])), workers, t[k]});
            std::fflush(stdout);
            continue;
        }
        const auto found = kCases.find(name);
        if (found == kCases.end()) throw std::invalid_argument("unknown case " + name);
        const Case& c = found->second;
        LensReport report;
        const std::vector<double> t = alternate({[&] { return runLens(scene, c.radius, {}, &report); },
                                                 [&] { return runFirst(scene, c.radius, c.samples); }},
                                                rounds);
        const double ratio = t[0] / t[1];
        std::printf(
            "%s w=%-2d r=%-4.0f lens %8.1f ms [%-6s]  first(%4d) %8.1f ms  lens/first %.3f  target <= %.2f  %s\n",
            frame, workers, double(c.radius), t[0], lensMethodName(report.method), c.samples, t[1], ratio, c.target,
            verdict(ratio <= c.target));
        std::printf("%*s model ms (one worker): %s\n", 22, "",
                    modelCosts(planFor(scene.width, scene.height, c.radius).plan).c_str());
        results.push_back({std::string(frame) + " r" + c.name, workers, t[0]});
        std::fflush(stdout);
    }
}

void printScaling(const std::vector<CaseResult>& results) {
    std::map<std::string, std::map<int32_t, double>> byKey;
    std::vector<std::string> order;
    for (const CaseResult& r : results) {
        if (byKey.find(r.key) == byKey.end()) order.push_back(r.key);
        byKey[r.key][r.workers] = r.lensMs;
    }
    bool any = false;
    for (const std::string& key : order) {
        const auto& t = byKey[key];
        if (t.count(1) == 0 || t.count(2) == 0) continue;
        if (!any) std::printf("\nTwo workers against one, the Lens frame (target >= 1.80):\n");
        any = true;
        const double speedup = t.at(1) / t.at(2);
        std::printf("  %-26s w1/w2 %.2f  %s\n", key.c_str(), speedup, verdict(speedup >= 1.8));
    }
}

// ---- memory ---------------------------------------------------------------

uint64_t statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

// In a fresh process: one 4K float frame at radius 500, printing the growth
// of the peak resident set across it (inputs and output made before) and
// what the frame said it held.
int memoryChild(const std::string& effect, int32_t workers) {
    setSharedExecutorWorkers(workers);
    const cli::Image night = cli::makeNightScene(3840, 2160);
    std::unique_ptr<Scene> scene = makeScene(night, kDepthFloat);
    sharedExecutor();  // the workers' stacks are not the frame's
    // Writing 5 to clear_refs sets the peak back to the current resident set.
    bool reset = false;
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        reset = bool(clear);
    }
    const uint64_t before = reset ? statusKb("VmRSS:") : statusKb("VmHWM:");
    LensReport report;
    if (effect == "lens") {
        runLens(*scene, 500.0f, {}, &report);
    } else {
        runFirst(*scene, 500.0f, 96);
    }
    const uint64_t peak = statusKb("VmHWM:");
    std::printf("%llu %llu %d %d %d %d %d %d\n", (unsigned long long)(peak - before) * 1024ull,
                (unsigned long long)report.peakBytes, int(report.method), report.transformWidth, report.transformHeight,
                report.maskWidth, report.maskHeight, report.fieldCount);
    return 0;
}

// Runs this program again (by /proc/self/exe, which holds even when the
// file has been rebuilt since) as a memory child; its output.
std::string runChild(const std::string& effect, int32_t workers) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("cannot make a pipe");
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start the memory child");
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string count = std::to_string(workers);
        execl("/proc/self/exe", "vesk_lens_bench", "--memory-child", effect.c_str(), "--child-workers", count.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the memory child for the " + effect + " frame failed");
    return text;
}

void runMemory(int32_t workers) {
    const double mb = 1024.0 * 1024.0;
    std::printf(
        "\nPeak memory, 4K float frame, radius 500, %d workers (growth of the peak resident set "
        "across one frame, each effect in a fresh process):\n",
        workers);
    unsigned long long lensGrowth = 0, lensPeak = 0, firstGrowth = 0, dummy = 0;
    int method = 0, tw = 0, th = 0, mw = 0, mh = 0, fields = 0;
    std::sscanf(runChild("lens", workers).c_str(), "%llu %llu %d %d %d %d %d %d", &lensGrowth, &lensPeak, &method, &tw,
                &th, &mw, &mh, &fields);
    std::sscanf(runChild("first", workers).c_str(), "%llu %llu", &firstGrowth, &dummy);
    const double ratio = firstGrowth > 0 ? double(lensGrowth) / double(firstGrowth) : 0.0;
    std::printf("  lens %.0f MB [%s], first effect (96 samples) %.0f MB, lens/first %.2f  target <= 2.50  %s\n",
                double(lensGrowth) / mb, lensMethodName(LensMethod(method)), double(firstGrowth) / mb, ratio,
                verdict(ratio <= 2.5));
    const double reachW = 3840.0 + mw - 1, reachH = 2160.0 + mh - 1;
    const double planes = reachW * reachH * (4.0 * fields + 1.0);
    const double sums = 3840.0 * 2160.0 * 4.0 * fields;
    const double grid = double(tw) * double(th) * 16.0;
    const double mask = double(mw) * double(mh) * 4.0;
    std::printf(
        "  the Lens frame's own count: %.0f MB = field planes %.0f MB (%d fields as float and a band byte, "
        "%.0f x %.0f)\n    + sums %.0f MB (float per field and output pixel) + mask %.0f MB"
        " + transform grids %.0f MB (%.1f grids of %d x %d complex double, %.0f MB each)\n",
        double(lensPeak) / mb, planes / mb, fields, reachW, reachH, sums / mb, mask / mb,
        (double(lensPeak) - planes - sums - mask) / mb,
        grid > 0 ? (double(lensPeak) - planes - sums - mask) / grid : 0.0, tw, th, grid / mb);
    std::fflush(stdout);
}

// ---- crossover ------------------------------------------------------------

void runCrossovers() {
    struct Named {
        const char* name;
        LensShape shape;
    };
    const Named shapes[] = {{"circle", LensShape::circle}, {"ring", LensShape::ring},       {"donut", LensShape::donut},
                            {"spiral", LensShape::spiral}, {"star3", LensShape::star3},     {"star5", LensShape::star5},
                            {"star8", LensShape::star8},   {"polygon6", LensShape::polygon}};
    std::printf(
        "\nThe cost model's method by radius, 1080p, gain 20 (radius 1..500; the radius at which each "
        "method starts):\n");
    for (const Named& n : shapes) {
        std::string line;
        LensMethod previous = LensMethod::direct;
        for (int32_t r = 1; r <= 500; ++r) {
            const LensMethod m = planFor(1920, 1080, float(r), n.shape).plan.method;
            if (r == 1 || m != previous) {
                line += (r == 1 ? "" : "  -> ") + std::string(lensMethodName(m)) + " from r" + std::to_string(r);
                previous = m;
            }
        }
        std::printf("  %-9s %s\n", n.name, line.c_str());
        std::fflush(stdout);
    }
}

// ---- model ----------------------------------------------------------------

// The terms of the cost model's formula (cpu/lens/lens_plan.cpp), which its
// constants multiply: direct = a * kDirectTerm; spans = b * kSpanTerm +
// c * kRunningSum; fft = d * kTransformTerm + e * kFillTerm.
struct Terms {
    double a, b, c, d, e;
};

Terms termsOf(const Planned& p, int32_t width, int32_t height) {
    double weights = 0.0, runs = 0.0;
    for (int32_t v = 0; v < p.mask.height; ++v) {
        const float* w = &p.mask.weights[size_t(v) * size_t(p.mask.width)];
        for (int32_t u = 0; u < p.mask.width; ++u) {
            if (w[u] == 0.0f) continue;
            weights += 1.0;
            if (u == 0 || w[u - 1] != w[u]) runs += 1.0;
        }
    }
    const double pixels = double(width) * double(height);
    const double fields = double(std::max(p.fieldCount, 1));
    const double reachW = double(width) + p.mask.width - 1;
    const double reachH = double(height) + p.mask.height - 1;
    const double blocks = std::ceil(double(height) / 16.0);
    const double cells = double(p.plan.transformWidth) * double(p.plan.transformHeight);
    const double pairs = std::ceil(fields / 2.0);
    return {pixels * weights * fields, pixels * runs * fields,
            blocks * (16.0 + p.mask.height - 1) * (reachW + 1) * fields,
            (1.0 + 2.0 * pairs) * cells * std::log2(cells + 1.0), (pairs + 1.0) * reachW * reachH};
}

// Least squares on the relative error: one constant, t = x * k.
double fitOne(const std::vector<double>& x, const std::vector<double>& t) {
    double num = 0.0, den = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        num += x[i] / t[i];
        den += (x[i] / t[i]) * (x[i] / t[i]);
    }
    return den > 0.0 ? num / den : 0.0;
}

// The same with two constants, t = x * k + y * l.
std::array<double, 2> fitTwo(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& t) {
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double p = x[i] / t[i], q = y[i] / t[i];
        sxx += p * p;
        sxy += p * q;
        syy += q * q;
        sx += p;
        sy += q;
    }
    const double det = sxx * syy - sxy * sxy;
    const std::array<double, 2> both = {(sx * syy - sy * sxy) / det, (sy * sxx - sx * sxy) / det};
    if (x.size() >= 2 && std::fabs(det) > 1e-12 * sxx * syy && both[0] >= 0.0 && both[1] >= 0.0) return both;
    // A cost is never negative: keep the one term that fits better alone.
    auto error = [&](const std::vector<double>& u, double k) {
        double e = 0.0;
        for (size_t i = 0; i < u.size(); ++i) e += (u[i] * k / t[i] - 1.0) * (u[i] * k / t[i] - 1.0);
        return e;
    };
    const double kx = fitOne(x, t), ky = fitOne(y, t);
    return error(x, kx) <= error(y, ky) ? std::array<double, 2>{kx, 0.0} : std::array<double, 2>{0.0, ky};
}

struct Sample {
    Terms terms;
    LensMethod method;
    double measuredMs;
    double modelMs;
};

void printFit(const char* label, const std::vector<Sample>& samples, bool fromModel) {
    std::vector<double> a, b, c, d, e, ta, tb, td;
    for (const Sample& s : samples) {
        const double t = (fromModel ? s.modelMs : s.measuredMs) * 1e6;
        if (s.method == LensMethod::direct) {
            a.push_back(s.terms.a);
            ta.push_back(t);
        } else if (s.method == LensMethod::spans) {
            b.push_back(s.terms.b);
            c.push_back(s.terms.c);
            tb.push_back(t);
        } else {
            d.push_back(s.terms.d);
            e.push_back(s.terms.e);
            td.push_back(t);
        }
    }
    const std::array<double, 2> spans = fitTwo(b, c, tb);
    const std::array<double, 2> fft = fitTwo(d, e, td);
    std::printf("  %s: kDirectTerm %.3f  kSpanTerm %.3f  kRunningSum %.3f  kTransformTerm %.3f  kFillTerm %.3f\n",
                label, fitOne(a, ta), spans[0], spans[1], fft[0], fft[1]);
}

void runModel(const Options& options, std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Scene>>& scenes) {
    std::printf("\nThe cost model against each method forced, one worker, gain 20, Circle (ms; median):\n");
    std::vector<Sample> samples;
    int32_t picked = 0, good = 0;
    for (const std::pair<const std::pair<int32_t, int32_t>, std::unique_ptr<Scene>>& entry : scenes) {
        const int32_t height = entry.first.first;
        const int32_t depth = entry.first.second;
        if (std::find(options.heights.begin(), options.heights.end(), height) == options.heights.end() ||
            std::find(options.depths.begin(), options.depths.end(), depth) == options.depths.end())
            continue;
        Scene& scene = *entry.second;
        const bool big = height >= 2160;
        const std::vector<float> radii =
            big ? std::vector<float>{15, 60, 100, 150, 500}
                : std::vector<float>{1, 2, 3, 5, 8, 12, 15, 20, 30, 45, 60, 80, 100, 150, 250, 500};
        const double capMs = big ? 9000.0 : 3000.0;
        const int32_t rounds = options.rounds > 0 ? options.rounds : (big ? 1 : 3);
        std::array<bool, 3> tooSlow{};
        for (float r : radii) {
            const Planned p = planFor(scene.width, scene.height, r);
            const Terms terms = termsOf(p, scene.width, scene.height);
            const std::array<double, 3> model = {p.plan.directCost / 1e6, p.plan.spanCost / 1e6, p.plan.fftCost / 1e6};
            std::array<double, 3> measured{};
            std::vector<std::function<double()>> jobs;
            std::vector<int32_t> which;
            for (int32_t m = 0; m < 3; ++m) {
                if (tooSlow[size_t(m)] || model[size_t(m)] > capMs * 3.0) continue;
                which.push_back(m);
                jobs.push_back([&scene, r, m] { return runLens(scene, r, LensMethod(m), nullptr); });
            }
            const std::vector<double> t = alternate(jobs, rounds);
            std::string line;
            double fastest = 1e300;
            for (size_t k = 0; k < which.size(); ++k) {
                measured[size_t(which[k])] = t[k];
                fastest = std::min(fastest, t[k]);
                if (t[k] > capMs) tooSlow[size_t(which[k])] = true;
                samples.push_back({terms, LensMethod(which[k]), t[k], model[size_t(which[k])]});
                if (options.terms)
                    std::printf("  terms %s%s r=%.0f %s %.6g %.6g %.6g %.6g %.6g measured %.3f\n", sizeName(height),
                                depth == kDepthFloat ? "-float" : "", double(r), lensMethodName(LensMethod(which[k])),
                                terms.a, terms.b, terms.c, terms.d, terms.e, t[k]);
            }
            char text[512];
            int used =
                std::snprintf(text, sizeof text, "  %-5s %-5s r=%-4.0f", sizeName(height), depthName(depth), double(r));
            for (int32_t m = 0; m < 3; ++m) {
                if (measured[size_t(m)] > 0.0)
                    used += std::snprintf(text + used, sizeof text - size_t(used), "  %s model %8.1f measured %8.1f",
                                          lensMethodName(LensMethod(m)), model[size_t(m)], measured[size_t(m)]);
                else
                    used += std::snprintf(text + used, sizeof text - size_t(used), "  %s model %8.1f measured      -- ",
                                          lensMethodName(LensMethod(m)), model[size_t(m)]);
            }
            const double pickedMs = measured[size_t(p.plan.method)];
            const bool within = pickedMs > 0.0 && pickedMs <= fastest * 1.15;
            ++picked;
            good += within ? 1 : 0;
            std::printf("%s  pick %s %s\n", text, lensMethodName(p.plan.method),
                        pickedMs > 0.0 ? (within ? "(within 15% of the fastest)" : "(NOT within 15% of the fastest)")
                                       : "(not measured)");
            std::fflush(stdout);
        }
    }
    std::printf("  the model's pick within 15%% of the fastest measured method: %d of %d radii\n", good, picked);
    printFit("the constants the model holds (fitted to its own estimates; must equal lens_plan.cpp's)", samples, true);
    printFit("the constants that fit these measurements", samples, false);
}

// ---- main -----------------------------------------------------------------

Options parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> workers = {"1", "2", "all"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--quick") {
            o.quick = true;
        } else if (arg == "--workers") {
            workers = splitList(value());
        } else if (arg == "--sizes") {
            o.heights.clear();
            for (const std::string& s : splitList(value())) o.heights.push_back(s == "4k" || s == "4K" ? 2160 : 1080);
        } else if (arg == "--depths") {
            o.depths.clear();
            for (const std::string& s : splitList(value()))
                o.depths.push_back(s == "32" || s == "float" ? kDepthFloat : kDepth8);
        } else if (arg == "--cases") {
            o.cases = splitList(value());
        } else if (arg == "--sections") {
            o.sections = splitList(value());
        } else if (arg == "--terms") {
            o.terms = true;
        } else if (arg == "--radius") {
            o.profileRadius = float(std::atof(value().c_str()));
        } else if (arg == "--frames") {
            o.profileFrames = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--rounds") {
            o.rounds = std::atoi(value().c_str());
        } else {
            throw std::invalid_argument("unknown option " + arg);
        }
    }
    if (o.quick) {
        o.heights = {1080};
        if (o.rounds == 0) o.rounds = 3;
    }
    for (const std::string& w : workers) o.workers.push_back(w == "all" ? 0 : std::max(1, std::atoi(w.c_str())));
    return o;
}

bool wants(const Options& o, const char* section) {
    return std::find(o.sections.begin(), o.sections.end(), section) != o.sections.end();
}

int run(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--memory-child")
        return memoryChild(argv[2], std::max(1, std::atoi(argv[4])));
    const Options options = parse(argc, argv);
    const int32_t all = cli::usableProcessors();
    std::printf(
        "vesk_Solvane Lens against the first effect: night scene, gain 20, Circle; the first effect's "
        "gather level %s; %d usable processors\n",
        gatherLevelName(selectedGatherLevel()), all);
    std::fflush(stdout);

    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Scene>> scenes;
    const bool timing = wants(options, "cases") || wants(options, "model") || wants(options, "profile");
    if (timing) {
        for (int32_t height : options.heights) {
            const cli::Image night = cli::makeNightScene(widthFor(height), height);
            for (int32_t depth : {kDepth8, kDepthFloat}) scenes[{height, depth}] = makeScene(night, depth);
        }
    }

    if (wants(options, "crossover")) runCrossovers();

    if (wants(options, "cases")) {
        std::vector<CaseResult> results;
        for (int32_t w : options.workers) {
            const int32_t workers = w == 0 ? all : w;
            releaseSharedExecutor();
            setSharedExecutorWorkers(workers);
            std::printf("\n%d worker%s%s:\n", workers, workers == 1 ? "" : "s", w == 0 ? " (all)" : "");
            for (int32_t height : options.heights)
                for (int32_t depth : options.depths) runCases(*scenes.at({height, depth}), options, workers, results);
        }
        printScaling(results);
    }

    if (wants(options, "profile")) {
        // Nothing but Lens frames, for a profiler: the first size, depth and
        // worker count asked for.
        const int32_t w = options.workers.front() == 0 ? all : options.workers.front();
        releaseSharedExecutor();
        setSharedExecutorWorkers(w);
        Scene& scene = *scenes.at({options.heights.front(), options.depths.front()});
        LensReport report;
        std::vector<double> times;
        for (int32_t f = 0; f < options.profileFrames; ++f)
            times.push_back(runLens(scene, options.profileRadius, {}, &report));
        std::printf("\nprofile: %s %s r=%.0f w=%d [%s] %d frames, median %.1f ms\n", sizeName(scene.height),
                    depthName(scene.depth), double(options.profileRadius), w, lensMethodName(report.method),
                    options.profileFrames, median(times));
    }

    if (wants(options, "model")) {
        releaseSharedExecutor();
        setSharedExecutorWorkers(1);
        runModel(options, scenes);
    }

    if (wants(options, "memory")) runMemory(all);
    return 0;
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
    try {
        return vesk::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesk_lens_bench: %s\n", e.what());
        return 1;
    }
}

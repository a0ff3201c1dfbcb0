// Loads the frei0r filter the way a host does and checks what a host relies on: hostile values, any frame size, threads
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ports/frei0r/frei0r_api.h"

namespace vesk::ports {
namespace {

// Binds a filter's exported functions into a table of pointers and runs three groups of checks
// through it, between the filter's init and deinit. The checks drive the filter through Instance,
// which owns one filter handle and finds parameters by name. A failed expectation is printed and
// counted, so one run reports them all and main turns the count into the exit status. A missing
// export or parameter name ends the program at once, because nothing after it could run.
struct Filter {
    int (*init)();
    void (*deinit)();
    void (*pluginInfo)(f0r_plugin_info_t*);
    void (*paramInfo)(f0r_param_info_t*, int);
    f0r_instance_t (*construct)(unsigned, unsigned);
    void (*destruct)(f0r_instance_t);
    void (*setParam)(f0r_instance_t, f0r_param_t, int);
    void (*getParam)(f0r_instance_t, f0r_param_t, int);
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*);
};

// A plain int without a lock: the worker threads never call expect, and their results are checked
// after they are joined.
int failures = 0;

void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

template <typename F>
F symbol(void* library, const char* name) {
    // Only the name is looked up. Nothing checks that F matches the function's real signature, so
    // the types given in main must agree with the frei0r interface.
    void* s = dlsym(library, name);
    if (s == nullptr) {
        std::fprintf(stderr, "the filter does not export %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<F>(s);
}

// An instance that goes away with the scope, as a host's would.
class Instance {
public:
    // Keeps a reference to the filter table, which must therefore outlive the instance. The size
    // is kept as well, so that callers can build a matching frame.
    Instance(const Filter& f, unsigned w, unsigned h) : f_(f), handle_(f.construct(w, h)), w_(w), h_(h) {}
    ~Instance() { f_.destruct(handle_); }
    // A copy would pass the same handle to destruct twice.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Asks the filter for its parameter list on each call and compares names exactly, so the
    // checks do not depend on the order of the parameters.
    int index(const std::string& name) const {
        f0r_plugin_info_t info{};
        f_.pluginInfo(&info);
        for (int i = 0; i < info.num_params; ++i) {
            f0r_param_info_t p{};
            f_.paramInfo(&p, i);
            if (name == p.name) return i;
        }
        std::fprintf(stderr, "no parameter %s\n", name.c_str());
        std::exit(1);
    }
    // frei0r takes a parameter as an untyped pointer, here to a double.
    void setDouble(const std::string& name, double v) { f_.setParam(handle_, &v, index(name)); }
    double getDouble(const std::string& name) const {
        // Starts outside the 0..1 range, so a getter that writes nothing cannot pass for a valid
        // value.
        double v = -1;
        f_.getParam(handle_, &v, index(name));
        return v;
    }
    void setString(const std::string& name, const char* text) {
        // A string parameter is passed as the address of a char pointer. A null text therefore
        // still arrives as a valid address holding a null pointer, which is a different case from
        // a null parameter.
        auto* p = const_cast<char*>(text);
        f_.setParam(handle_, &p, index(name));
    }
    std::string getString(const std::string& name) const {
        char* p = nullptr;
        f_.getParam(handle_, &p, index(name));
        return p != nullptr ? p : "(null)";
    }
    std::vector<uint32_t> run(const std::vector<uint32_t>& frame) const {
        // Filled beforehand so that a pixel the filter leaves unwritten differs from the flat
        // frame it is compared with. The frame must hold width times height pixels, as update
        // receives bare pointers and no size.
        std::vector<uint32_t> out(frame.size(), 0xDEADBEEFu);
        f_.update(handle_, 0.0, frame.data(), out.data());
        return out;
    }
    f0r_instance_t handle() const { return handle_; }
    unsigned width() const { return w_; }
    unsigned height() const { return h_; }

private:
    const Filter& f_;
    f0r_instance_t handle_;
    unsigned w_, h_;
};

uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint32_t v;
    const uint8_t bytes[4] = {r, g, b, a};
    // Copying bytes gives R, G, B, A order in memory on any machine, where shifts would depend on
    // its byte order.
    std::memcpy(&v, bytes, 4);
    return v;
}

// Lights on a dark ground, so every setting changes the picture.
std::vector<uint32_t> lights(unsigned w, unsigned h) {
    std::vector<uint32_t> f(std::size_t(w) * h);
    // The first light is at (4, 3), the next ones at (13, 3) and (4, 10), so a 16x16 frame has
    // four.
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            f[y * w + x] = (x % 9 == 4 && y % 7 == 3) ? rgba(250, 230, 200, 255) : rgba(uint8_t(10 + x % 50), 20, 40, 255);
    return f;
}

// Compares channel by channel, since a difference between packed pixels would say nothing about
// levels. `b` must be at least as long as `a`.
int maxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        uint8_t pa[4], pb[4];
        std::memcpy(pa, &a[i], 4);
        std::memcpy(pb, &b[i], 4);
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int(pa[k]) - int(pb[k])));
    }
    return worst;
}

// frei0r's convention: doubles 0..1, anything outside held to the ends and a
// value that is not a number counted as 0; unknown names ignored.
void hostileValues(const Filter& f) {
    struct Case {
        const char* param;
        double given;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Both infinities are expected to count as 0, just like NaN, while huge finite values are held
    // to the nearer end: 1e308 gives 1 and -1e308 gives 0.
    const Case cases[] = {
        {"radius", nan, 0.0},  {"radius", inf, 0.0},     {"radius", -inf, 0.0},   {"radius", 7.5, 1.0},
        {"radius", -2.0, 0.0}, {"gain", 1e308, 1.0},     {"samples", -1e308, 0.0}, {"mix", nan, 0.0},
        {"jitter", 0.25, 0.25}, {"rotation", 2.0, 1.0}, {"threshold", 0.5, 0.5},
    };
    for (const Case& c : cases) {
        // A new instance for each case keeps one setting from affecting the next.
        Instance i(f, 16, 16);
        i.setDouble(c.param, c.given);
        const double got = i.getDouble(c.param);
        // A NaN read back fails as well, because any comparison with it is false.
        expect(std::fabs(got - c.expected) < 1e-9,
               std::string(c.param) + " set to " + std::to_string(c.given) + " reads back " + std::to_string(got) +
                   ", not " + std::to_string(c.expected));
        const auto frame = lights(16, 16);
        expect(i.run(frame).size() == frame.size(), std::string(c.param) + ": the frame renders");
    }

    struct NameCase {
        const char* param;
        const char* given;  // nullptr: a null string pointer
        const char* expected;
    };
    // Case does not matter, so STAR8 reads back as star8. Names that are not accepted, the empty
    // and null ones included, read back as circle for shape and balanced for quality.
    const NameCase names[] = {
        {"shape", "star5", "star5"}, {"shape", "STAR8", "star8"}, {"shape", "bogus", "circle"},
        {"shape", "", "circle"},     {"shape", nullptr, "circle"}, {"shape", "layer", "circle"},
        {"quality", "ultra", "ultra"}, {"quality", "cheap", "balanced"},
    };
    for (const NameCase& c : names) {
        Instance i(f, 8, 8);
        i.setString(c.param, c.given);
        const std::string got = i.getString(c.param);
        expect(got == c.expected, std::string(c.param) + " set to '" + (c.given ? c.given : "(null)") +
                                      "' reads back '" + got + "', not '" + c.expected + "'");
    }

    Instance i(f, 8, 8);
    double on = nan;
    // A null instance, then a null value: there is nothing to read back, and the check is that
    // both calls return.
    f.setParam(nullptr, &on, 0);
    f.setParam(i.handle(), nullptr, 0);
    i.setDouble("repeat-edges", nan);
    // Exact comparison is right here, as a switch reads back as 0 or 1 and not as the number
    // given.
    expect(i.getDouble("repeat-edges") == 0.0, "repeat-edges set to NaN reads back off");
    i.setDouble("repeat-edges", 0.7);
    expect(i.getDouble("repeat-edges") == 1.0, "repeat-edges set to 0.7 reads back on");
}

// A flat frame has nothing to blur: any size, any aperture, it stays flat.
void anyFrameSize(const Filter& f) {
    // Single pixels, single rows and single columns are included, where an aperture has the least
    // room.
    const unsigned sizes[][2] = {{1, 1}, {1, 37}, {53, 1}, {3, 200}, {17, 5}, {64, 48}};
    for (const auto& s : sizes) {
        Instance i(f, s[0], s[1]);
        i.setDouble("radius", 12.0 / 500.0);
        i.setString("shape", "star3");
        const std::vector<uint32_t> flat(std::size_t(s[0]) * s[1], rgba(120, 200, 40, 255));
        const int d = maxChannelDifference(i.run(flat), flat);
        // An average of equal values is that value; one level is allowed for rounding.
        expect(d <= 1, "a flat " + std::to_string(s[0]) + "x" + std::to_string(s[1]) + " frame changes by " +
                           std::to_string(d) + " levels");
    }
}

// Instances on different threads at once give what each gives alone.
void independentInstances(const Filter& f) {
    struct Setting {
        unsigned w, h;
        double radius;
        const char* shape;
        double gain;
    };
    // Size, radius and shape differ between the instances, so state leaking from one to another
    // would show in the frames.
    const Setting settings[] = {
        {96, 64, 0.02, "circle", 0.0}, {80, 40, 0.01, "star5", 0.002}, {33, 71, 0.03, "ring", 0.0005},
        {64, 64, 0.015, "spiral", 0.0}};
    // Held by pointer because Instance can be neither copied nor moved, which a growing vector
    // would need.
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::vector<uint32_t>> alone;
    for (const Setting& s : settings) {
        instances.push_back(std::make_unique<Instance>(f, s.w, s.h));
        Instance& i = *instances.back();
        i.setDouble("radius", s.radius);
        i.setString("shape", s.shape);
        i.setDouble("gain", s.gain);
        // The reference frames are rendered one after another, before any thread starts.
        alone.push_back(i.run(lights(s.w, s.h)));
    }
    for (std::size_t a = 0; a + 1 < alone.size(); ++a)
        expect(alone[a] != alone[a + 1], "different settings give different frames");
    // Sized in advance, so each thread assigns only its own element and the vector never
    // reallocates under them.
    std::vector<std::vector<uint32_t>> together(instances.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < instances.size(); ++k)
        threads.emplace_back([&, k] {
            // Repeating makes it likelier that the renders overlap; only the last frame is kept.
            for (int round = 0; round < 5; ++round)
                together[k] = instances[k]->run(lights(instances[k]->width(), instances[k]->height()));
        });
    // Must come before `together` is read, and before the locals the threads hold by reference go
    // away.
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < instances.size(); ++k)
        expect(together[k] == alone[k], "instance " + std::to_string(k) + " on its own thread gives its own frame");
}

}  // namespace
}  // namespace vesk::ports

int main(int argc, char** argv) {
    using namespace vesk::ports;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILTER.so\n", argv[0]);
        return 2;
    }
    // RTLD_NOW resolves the filter's functions at load time, so a missing dependency is reported
    // here and not in the middle of a check.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    {
        // The entries fill Filter by position, so their order must follow its fields.
        const Filter f{symbol<int (*)()>(library, "f0r_init"),
                       symbol<void (*)()>(library, "f0r_deinit"),
                       symbol<void (*)(f0r_plugin_info_t*)>(library, "f0r_get_plugin_info"),
                       symbol<void (*)(f0r_param_info_t*, int)>(library, "f0r_get_param_info"),
                       symbol<f0r_instance_t (*)(unsigned, unsigned)>(library, "f0r_construct"),
                       symbol<void (*)(f0r_instance_t)>(library, "f0r_destruct"),
                       symbol<void (*)(f0r_instance_t, f0r_param_t, int)>(library, "f0r_set_param_value"),
                       symbol<void (*)(f0r_instance_t, f0r_param_t, int)>(library, "f0r_get_param_value"),
                       symbol<void (*)(f0r_instance_t, double, const uint32_t*, uint32_t*)>(library, "f0r_update")};
        expect(f.init() == 1, "f0r_init succeeds");
        hostileValues(f);
        anyFrameSize(f);
        independentInstances(f);
        // By now each check has destroyed its own instances, so none outlives deinit.
        f.deinit();
    }
    // The filter's worker threads must be gone by now, or this pulls the code from under them.
    dlclose(library);
    if (failures != 0) return 1;
    std::puts("frei0r filter: hostile values, frame sizes and threads as a host needs");
    return 0;
}

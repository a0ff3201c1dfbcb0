// The effect as the GEGL operation vesk:solvane: the controls as properties, the shape picture on the aux pad
#include <gegl-plugin.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "ports/common/control_table.h"
#include "ports/common/control_values.h"
#include "ports/common/float_pixels.h"
#include "ports/common/layer_render.h"

namespace vesk::ports {
namespace {

struct SolvaneOp {
    GeglOperationComposer parent;
    ControlValues* values;
};

struct SolvaneOpClass {
    GeglOperationComposerClass parent;
};

GType gSolvaneOpType = 0;
gpointer gParentClass = nullptr;

// GEGL hands pixels over in this format when asked: the stored (gamma-encoded,
// premultiplied) values, so gegl and the other hosts see the same numbers.
const Babl* storedFormat() { return babl_format("R'aG'aB'aA float"); }

ControlValues& valuesOf(gpointer object) { return *reinterpret_cast<SolvaneOp*>(object)->values; }

// Property ids are the control's position in the table plus one (GObject
// reserves 0).
guint propertyId(Control control) { return guint(control) + 1; }

// The enum type of a choice control: "shape-channel" -> "VeskSolvaneShapeChannel".
std::string enumTypeName(std::string_view controlName) {
    std::string name = "VeskSolvane";
    bool upper = true;
    for (char c : controlName) {
        if (c == '-') {
            upper = true;
            continue;
        }
        name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

// One enum type per choice control, its values the 1-based popup numbers and
// its nicks the command-line names, so `shape=star5` reads as in `solvane`.
GType enumTypeFor(const ControlSpec& spec) {
    const std::string typeName = enumTypeName(spec.name);
    if (GType known = g_type_from_name(typeName.c_str())) return known;
    // GLib keeps the table for the life of the process.
    auto* values = new GEnumValue[spec.choices.size() + 1]{};
    for (std::size_t i = 0; i < spec.choices.size(); ++i)
        values[i] = GEnumValue{gint(i + 1), spec.choices[i].data(), spec.choices[i].data()};
    return g_enum_register_static(g_intern_string(typeName.c_str()), values);
}

GParamSpec* paramSpecFor(const ControlSpec& spec) {
    // The options' own names: GLib keeps "repeat-edges" as it is (and finds
    // it as repeat_edges too from C), and the gegl command line wants the
    // name exactly as GLib keeps it.
    const std::string name(spec.name);
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_CONSTRUCT | GEGL_PARAM_PAD_INPUT);
    const char* nick = spec.label.data();
    const char* blurb = spec.description.data();
    switch (spec.kind) {
        case ControlKind::Number:
        case ControlKind::Angle:
            return gegl_param_spec_double(name.c_str(), nick, blurb, spec.min, spec.max, spec.dephault,
                                          spec.sliderMin, spec.sliderMax, 1.0, flags);
        case ControlKind::Whole:
            return gegl_param_spec_int(name.c_str(), nick, blurb, gint(spec.min), gint(spec.max), gint(spec.dephault),
                                       gint(spec.sliderMin), gint(spec.sliderMax), 1.0, flags);
        case ControlKind::Choice:
            return gegl_param_spec_enum(name.c_str(), nick, blurb, enumTypeFor(spec), gint(spec.dephault), flags);
        case ControlKind::Switch:
            return g_param_spec_boolean(name.c_str(), nick, blurb, spec.dephault != 0.0, flags);
    }
    return nullptr;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    if (id < 1 || id > kControlCount) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    const auto control = Control(id - 1);
    switch (controlSpec(control).kind) {
        case ControlKind::Number:
        case ControlKind::Angle:
            valuesOf(object).set(control, g_value_get_double(value));
            break;
        case ControlKind::Whole:
            valuesOf(object).set(control, g_value_get_int(value));
            break;
        case ControlKind::Choice:
            valuesOf(object).set(control, g_value_get_enum(value));
            break;
        case ControlKind::Switch:
            valuesOf(object).set(control, g_value_get_boolean(value) ? 1.0 : 0.0);
            break;
    }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    if (id < 1 || id > kControlCount) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    const auto control = Control(id - 1);
    const double v = valuesOf(object).get(control);
    switch (controlSpec(control).kind) {
        case ControlKind::Number:
        case ControlKind::Angle:
            g_value_set_double(value, v);
            break;
        case ControlKind::Whole:
            g_value_set_int(value, gint(v));
            break;
        case ControlKind::Choice:
            g_value_set_enum(value, gint(v));
            break;
        case ControlKind::Switch:
            g_value_set_boolean(value, v != 0.0);
            break;
    }
}

void prepare(GeglOperation* operation) {
    gegl_operation_set_format(operation, "input", storedFormat());
    gegl_operation_set_format(operation, "aux", storedFormat());
    gegl_operation_set_format(operation, "output", storedFormat());
}

// GEGL places the input anywhere; the render core wants the layer's top-left
// pixel at (0, 0).
Rect toLayer(const GeglRectangle& r, const GeglRectangle& layer) {
    return Rect{r.x - layer.x, r.y - layer.y, r.x - layer.x + r.width, r.y - layer.y + r.height};
}

GeglRectangle fromLayer(const Rect& r, const GeglRectangle& layer) {
    if (r.empty()) return GeglRectangle{0, 0, 0, 0};
    return GeglRectangle{r.left + layer.x, r.top + layer.y, r.width(), r.height()};
}

bool usableLayer(const GeglRectangle* box) {
    return box != nullptr && box->width > 0 && box->height > 0 && !gegl_rectangle_is_infinite_plane(box);
}

GeglRectangle boundingBox(GeglOperation* operation) {
    const GeglRectangle* in = gegl_operation_source_get_bounding_box(operation, "input");
    if (in == nullptr) return GeglRectangle{0, 0, 0, 0};
    if (!usableLayer(in)) return *in;
    const RenderSettings settings = valuesOf(operation).renderSettings();
    return fromLayer(resultRect(LayerSize{in->width, in->height}, settings), *in);
}

GeglRectangle requiredForOutput(GeglOperation* operation, const gchar* pad, const GeglRectangle* roi) {
    if (g_strcmp0(pad, "aux") == 0) {
        // The whole shape picture makes the aperture, whatever part is drawn.
        const GeglRectangle* aux = gegl_operation_source_get_bounding_box(operation, "aux");
        return aux != nullptr ? *aux : GeglRectangle{0, 0, 0, 0};
    }
    const GeglRectangle* in = gegl_operation_source_get_bounding_box(operation, "input");
    if (!usableLayer(in)) return *roi;
    const RenderSettings settings = valuesOf(operation).renderSettings();
    return fromLayer(sourceNeed(toLayer(*roi, *in), LayerSize{in->width, in->height}, settings), *in);
}

GeglRectangle invalidatedByChange(GeglOperation* operation, const gchar* pad, const GeglRectangle* region) {
    if (g_strcmp0(pad, "aux") == 0) return gegl_operation_get_bounding_box(operation);
    const RenderSettings settings = valuesOf(operation).renderSettings();
    const Rect touched =
        resultTouchedBy(Rect{region->x, region->y, region->x + region->width, region->y + region->height}, settings);
    return GeglRectangle{touched.left, touched.top, touched.width(), touched.height()};
}

// The pixels of `rect` (GEGL coordinates) as the render core reads them,
// placed at `origin` in layer coordinates.
FloatPixels fetch(GeglBuffer* buffer, const GeglRectangle& rect, const Rect& placed) {
    FloatPixels pixels(placed);
    if (pixels.pixelCount() == 0) return pixels;
    gegl_buffer_get(buffer, &rect, 1.0, storedFormat(), pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    alphaFirst(pixels.data(), pixels.pixelCount());
    return pixels;
}

gboolean process(GeglOperation* operation, GeglBuffer* input, GeglBuffer* aux, GeglBuffer* output,
                 const GeglRectangle* result, gint /*level*/) {
    const GeglRectangle* in = gegl_operation_source_get_bounding_box(operation, "input");
    if (input == nullptr || !usableLayer(in)) return TRUE;
    const RenderSettings settings = valuesOf(operation).renderSettings();
    const LayerSize layer{in->width, in->height};

    const Rect wanted = toLayer(*result, *in);
    const Rect need = sourceNeed(wanted, layer, settings);
    FloatPixels source = fetch(input, fromLayer(need, *in), need);

    FloatPixels shape;
    const GeglRectangle* auxBox = gegl_operation_source_get_bounding_box(operation, "aux");
    if (aux != nullptr && usableLayer(auxBox)) shape = fetch(aux, *auxBox, Rect{0, 0, auxBox->width, auxBox->height});

    FloatPixels destination(wanted);
    if (destination.pixelCount() == 0) return TRUE;
    renderLayer(layer, source.view(), shape.view(), destination.view(), settings);
    alphaLast(destination.data(), destination.pixelCount());
    gegl_buffer_set(output, result, 0, storedFormat(), destination.data(), GEGL_AUTO_ROWSTRIDE);
    return TRUE;
}

void instanceInit(GTypeInstance* instance, gpointer) {
    reinterpret_cast<SolvaneOp*>(instance)->values = new ControlValues();
}

void finalize(GObject* object) {
    auto* op = reinterpret_cast<SolvaneOp*>(object);
    delete op->values;
    op->values = nullptr;
    G_OBJECT_CLASS(gParentClass)->finalize(object);
}

void classInit(gpointer klass, gpointer) {
    gParentClass = g_type_class_peek_parent(klass);
    auto* objectClass = G_OBJECT_CLASS(klass);
    auto* operationClass = GEGL_OPERATION_CLASS(klass);
    auto* composerClass = GEGL_OPERATION_COMPOSER_CLASS(klass);

    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->finalize = finalize;
    for (std::size_t i = 0; i < kControlCount; ++i)
        g_object_class_install_property(objectClass, propertyId(Control(i)), paramSpecFor(controlTable()[i]));

    operationClass->prepare = prepare;
    operationClass->get_bounding_box = boundingBox;
    operationClass->get_required_for_output = requiredForOutput;
    operationClass->get_invalidated_by_change = invalidatedByChange;
    // The render core spreads a frame over its own worker pool; GEGL's
    // threads on top of it would only compete for the same processors.
    operationClass->threaded = FALSE;
    composerClass->process = process;
    composerClass->aux_label = "Shape picture";
    composerClass->aux_description = "The aperture for shape=layer (its luminance or alpha, see shape-channel)";

    gegl_operation_class_set_keys(operationClass, "name", "vesk:solvane", "title", "Solvane Bokeh", "categories",
                                  "blur", "description",
                                  "Lens bokeh: every pixel becomes a brightness-weighted average over an "
                                  "aperture-shaped set of samples (vesk_Solvane)",
                                  nullptr);
}

const GeglModuleInfo kModuleInfo = {GEGL_MODULE_ABI_VERSION};

}  // namespace
}  // namespace vesk::ports

extern "C" {

G_MODULE_EXPORT const GeglModuleInfo* gegl_module_query(GTypeModule*) { return &vesk::ports::kModuleInfo; }

G_MODULE_EXPORT gboolean gegl_module_register(GTypeModule* module) {
    using namespace vesk::ports;
    GTypeInfo info{};
    info.class_size = sizeof(SolvaneOpClass);
    info.class_init = classInit;
    info.instance_size = sizeof(SolvaneOp);
    info.instance_init = instanceInit;
    gSolvaneOpType =
        g_type_module_register_type(module, GEGL_TYPE_OPERATION_COMPOSER, "VeskSolvaneOp", &info, GTypeFlags(0));
    return TRUE;
}

}  // extern "C"

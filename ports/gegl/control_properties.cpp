// GObject properties from the control table, so GEGL shows each control with its range, default and description
#include "ports/gegl/control_properties.h"

#include <cctype>
#include <string>

#include "ports/common/control_table.h"

namespace vesk::ports {
namespace {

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
GType enumTypeFor(const ControlInfo& info) {
    const std::string typeName = enumTypeName(info.name);
    if (GType known = g_type_from_name(typeName.c_str())) return known;
    // GLib keeps the table for the life of the process.
    auto* values = new GEnumValue[info.choices.size() + 1]{};
    for (std::size_t i = 0; i < info.choices.size(); ++i)
        values[i] = GEnumValue{gint(i + 1), info.choices[i].data(), info.choices[i].data()};
    return g_enum_register_static(g_intern_string(typeName.c_str()), values);
}

GParamSpec* propertyFor(const ControlInfo& info) {
    // The options' own names: GLib keeps "repeat-edges" as it is (and finds
    // it as repeat_edges too from C), and the gegl command line wants the
    // name exactly as GLib keeps it.
    const std::string name(info.name);
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_CONSTRUCT | GEGL_PARAM_PAD_INPUT);
    const char* nick = info.label.data();
    const char* blurb = info.description.data();
    switch (info.kind) {
        case ControlKind::Number:
        case ControlKind::Angle:
            return gegl_param_spec_double(name.c_str(), nick, blurb, info.min, info.max, info.dephault,
                                          info.sliderMin, info.sliderMax, 1.0, flags);
        case ControlKind::Whole:
            return gegl_param_spec_int(name.c_str(), nick, blurb, gint(info.min), gint(info.max), gint(info.dephault),
                                       gint(info.sliderMin), gint(info.sliderMax), 1.0, flags);
        case ControlKind::Choice:
            return gegl_param_spec_enum(name.c_str(), nick, blurb, enumTypeFor(info), gint(info.dephault), flags);
        case ControlKind::Switch:
            return g_param_spec_boolean(name.c_str(), nick, blurb, info.dephault != 0.0, flags);
    }
    return nullptr;
}

}  // namespace

bool isControlProperty(guint id) { return id >= 1 && id <= kControlCount; }

void installControlProperties(GObjectClass* objectClass) {
    for (std::size_t i = 0; i < kControlCount; ++i)
        g_object_class_install_property(objectClass, propertyId(Control(i)), propertyFor(controlTable()[i]));
}

void setControlProperty(ControlValues& values, guint id, const GValue* value) {
    if (!isControlProperty(id)) return;
    const auto control = Control(id - 1);
    switch (controlInfo(control).kind) {
        case ControlKind::Number:
        case ControlKind::Angle:
            values.set(control, g_value_get_double(value));
            break;
        case ControlKind::Whole:
            values.set(control, g_value_get_int(value));
            break;
        case ControlKind::Choice:
            values.set(control, g_value_get_enum(value));
            break;
        case ControlKind::Switch:
            values.set(control, g_value_get_boolean(value) ? 1.0 : 0.0);
            break;
    }
}

void getControlProperty(const ControlValues& values, guint id, GValue* value) {
    if (!isControlProperty(id)) return;
    const auto control = Control(id - 1);
    const double v = values.get(control);
    switch (controlInfo(control).kind) {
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

}  // namespace vesk::ports

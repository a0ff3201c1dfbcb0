// Labelled panels laid out in rows under a title line: the demo's contact sheet and the guide's strips
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/canvas.h"
#include "cli/image_io.h"

namespace vesk::cli {

// One picture of a sheet with its caption.
struct SheetPanel {
    // Opaque. When it reaches beyond its layer (its place), the layer's edge
    // is drawn on it as a dotted line.
    Image picture;
    std::string label;  // under the picture, on the left
    std::string note;   // under the picture, on the right, dimmer
};

// Panels in rows of `columns`, left to right and top to bottom, under a
// title (left) and a note (right). Every cell is as large as the largest
// panel, each panel centred in its cell, so that layers of equal size line
// up even when one result grew beyond its layer.
class ContactSheet {
public:
    ContactSheet(const std::string& title, const std::string& note, const std::vector<SheetPanel>& panels,
                 int32_t columns);

    Canvas& canvas() { return canvas_; }
    // The top-left corner of panel n's cell, and the cells' size.
    int32_t cellX(std::size_t n) const;
    int32_t cellY(std::size_t n) const;
    int32_t cellWidth() const { return cellWidth_; }
    int32_t cellHeight() const { return cellHeight_; }

private:
    void drawPanel(const SheetPanel& panel, std::size_t n);

    int32_t columns_;
    int32_t cellWidth_ = 0, cellHeight_ = 0;
    Canvas canvas_;
};

}  // namespace vesk::cli

// Lays labelled pictures out in a grid with a title line, in the tool's dark sheet style
#include "cli/contact_sheet.h"

#include <algorithm>

namespace vesk::cli {
namespace {

// Builds the whole sheet in the constructor: the column count and the largest picture fix the
// cells, the cells fix the canvas, and then the title, note and panels are drawn. Column count and
// cell size must therefore be initialised before the canvas, which their declaration order in the
// class ensures. The cell positions used here also let callers add drawing to a finished sheet.
constexpr int32_t kGutter = 14;
constexpr int32_t kLabelHeight = 30;
constexpr int32_t kHeaderHeight = 46;
constexpr int32_t kTextScale = 2;
constexpr int32_t kTitleTop = 14;
constexpr int32_t kLabelGap = 8;
constexpr int32_t kDot = 3;  // length of a dot and of the gap after it in the layer's outline
const Rgb kBackground{0.075f, 0.08f, 0.095f};
const Rgb kLabel{0.86f, 0.88f, 0.93f};
const Rgb kDim{0.52f, 0.55f, 0.62f};

// Width and height are searched separately, so 320x200 and 200x300 pictures give a 320x300 cell.
// No panels give 0.
int32_t largest(const std::vector<SheetPanel>& panels, int32_t Image::*side) {
    int32_t most = 0;
    for (const SheetPanel& p : panels) most = std::max(most, p.picture.*side);
    return most;
}

int32_t rowsFor(std::size_t panels, int32_t columns) {
    // Division rounded up: 10 panels in 3 columns need 4 rows. Columns must be at least 1.
    return int32_t((panels + std::size_t(columns) - 1) / std::size_t(columns));
}

// Every other run of kDot pixels along a rectangle's edge, so the picture
// under it still shows.
void dottedRect(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, Rgb colour) {
    for (int32_t i = 0; i < w; ++i)
        if ((i / kDot) % 2 == 0) {
            canvas.blend(x + i, y, colour, 1.0f);
            canvas.blend(x + i, y + h - 1, colour, 1.0f);
        }
    for (int32_t j = 0; j < h; ++j)
        if ((j / kDot) % 2 == 0) {
            canvas.blend(x, y + j, colour, 1.0f);
            canvas.blend(x + w - 1, y + j, colour, 1.0f);
        }
}

}  // namespace

// Columns are held between 1 and the panel count, so a short list leaves no empty columns and an
// empty one cannot divide by zero. Nine 320x200 panels in 3 columns make a canvas of 1016x750.
ContactSheet::ContactSheet(const std::string& title, const std::string& note, const std::vector<SheetPanel>& panels,
                           int32_t columns)
    : columns_(std::max(1, std::min(columns, int32_t(std::max<std::size_t>(panels.size(), 1))))),
      cellWidth_(largest(panels, &Image::width)),
      cellHeight_(largest(panels, &Image::height)),
      canvas_(columns_ * cellWidth_ + (columns_ + 1) * kGutter,
              kHeaderHeight + rowsFor(panels.size(), columns_) * (cellHeight_ + kLabelHeight) + kGutter, kBackground) {
    canvas_.text(kGutter, kTitleTop, title, kTextScale, kLabel);
    canvas_.text(canvas_.width() - kGutter - Canvas::textWidth(note, kTextScale), kTitleTop, note, kTextScale, kDim);
    for (std::size_t n = 0; n < panels.size(); ++n) drawPanel(panels[n], n);
}

int32_t ContactSheet::cellX(std::size_t n) const {
    return kGutter + int32_t(n % std::size_t(columns_)) * (cellWidth_ + kGutter);
}

int32_t ContactSheet::cellY(std::size_t n) const {
    return kHeaderHeight + int32_t(n / std::size_t(columns_)) * (cellHeight_ + kLabelHeight);
}

void ContactSheet::drawPanel(const SheetPanel& panel, std::size_t n) {
    const Image& picture = panel.picture;
    const int32_t x = cellX(n) + (cellWidth_ - picture.width) / 2;
    const int32_t y = cellY(n) + (cellHeight_ - picture.height) / 2;
    canvas_.paste(picture, x, y);
    // The picture's left and top are its offset from the layer's corner. With left at -10 and the
    // picture pasted at x = 100, the layer's edge is drawn at 110, after the paste so it stays
    // visible.
    const bool beyondLayer = picture.left < 0 || picture.top < 0 || picture.left + picture.width > picture.layerWidth ||
                             picture.top + picture.height > picture.layerHeight;
    if (beyondLayer)
        dottedRect(canvas_, x - picture.left, y - picture.top, picture.layerWidth, picture.layerHeight, kDim);
    // Placed from the cell rather than the picture, so captions in a row line up whatever the
    // picture sizes.
    const int32_t labelY = cellY(n) + cellHeight_ + kLabelGap;
    canvas_.text(cellX(n), labelY, panel.label, kTextScale, kLabel);
    canvas_.text(cellX(n) + cellWidth_ - Canvas::textWidth(panel.note, kTextScale), labelY, panel.note, kTextScale,
                 kDim);
}

}  // namespace vesk::cli

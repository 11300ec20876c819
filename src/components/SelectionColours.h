#pragma once
// The colours of the selection in the program's map grids, readable whatever the palette: selected
// cells on the skin's shadow, and the focused cell (the corner of the selection that the keyboard and
// the end of a drag move) on the palette's highlight, so that it still shows as selected once the
// grid has lost the focus and its focus frame. Text keeps the palette's colour where it reads on its
// background (a contrast of at least 4.5:1), else takes black or white, whichever reads better.

#include <QColor>
#include <optional>

#include "platform/qt/TSortGrid.h"

// The contrast of two colours as the accessibility guidelines define it: 1 (none) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// `preferred` when it reads on `background`, else black or white.
QColor ReadableTextOn(const QColor& background, const QColor& preferred);

// The format of a focused or selected data cell; nothing for any other cell.
std::optional<plat::TCellFormat> SelectionCellFormat(const plat::TGridDrawState& state);

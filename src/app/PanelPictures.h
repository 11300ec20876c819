#pragma once
// The pictures of the dashboard, the OBD-II panel and the About window, drawn from code. The build
// writes them into the program folder's "custom/" (where a user may replace them); the windows use
// the same drawings as their design pictures when a file there cannot be loaded.

#include <QImage>
#include <QString>
#include <array>

struct PanelPictureSpec {
  const char* name;  // file name without ".png", case as spelled
  int width;
  int height;
};

inline constexpr std::array<PanelPictureSpec, 26> kPanelPictures{{
    {"FOff", 91, 91},      {"FN", 91, 91},       {"FN1-4", 91, 91},   {"FN2-4", 91, 91},
    {"FN3-4", 91, 91},     {"FN4-4", 91, 91},    {"FNR", 91, 91},     {"FR", 91, 91},
    {"F1-4", 91, 91},      {"F2-4", 91, 91},     {"F3-4", 91, 91},    {"F4-4", 91, 91},
    {"BTG", 91, 36},       {"BTR", 91, 36},      {"BTROff", 91, 36},  {"BTY", 91, 36},
    {"IMNoOBD2", 40, 40},  {"IMCAN", 40, 40},    {"IMISO", 40, 40},   {"imLC", 40, 40},
    {"imLA", 40, 40},      {"imNoLA", 40, 40},   {"IMCHECK", 40, 40}, {"IMNoCHECK", 40, 40},
    {"IMWSmall", 232, 60}, {"IAbout", 365, 186},
}};

// The picture of that name at its size; a null image for a name not in the table.
QImage DrawPanelPicture(const QString& name);

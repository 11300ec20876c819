#pragma once
// The program's pictures (the dashboard's, the OBD-II panel's, the About window's and the calibration
// wizard's), drawn from code. The build writes them into the program folder's "custom/" (where a user
// may replace them); the main window and the About window use the same drawings as their design
// pictures when a file there cannot be loaded. PanelPictures.def lists them.

#include <QImage>
#include <QString>
#include <array>
#include <cstddef>
#include <vector>

class ImageControl;

// The main window's image controls, in loading order.
enum class PanelImage : std::size_t {
#define MERVANE_PANEL_IMAGE(control, ...) control,
#define MERVANE_WINDOW_PICTURE(...)
#define MERVANE_WIZARD_PICTURE(...)
#include "components/PanelPictures.def"
#undef MERVANE_PANEL_IMAGE
#undef MERVANE_WINDOW_PICTURE
#undef MERVANE_WIZARD_PICTURE
};

// The area of the main window that holds an image control.
enum class PictureArea { Client, ObdPanel };

struct PanelImageRow {
  PanelImage id;
  const char* control;  // the control's object name
  const char* file;     // file name without ".png", case as spelled
  int width;
  int height;
  PictureArea area;
  int x;
  int y;
  bool shownAtStart;
};

inline constexpr PanelImageRow kPanelImageTable[] = {
#define MERVANE_PANEL_IMAGE(control, file, width, height, area, x, y, shown) \
  {PanelImage::control, #control, file, width, height, PictureArea::area, x, y, shown},
#define MERVANE_WINDOW_PICTURE(...)
#define MERVANE_WIZARD_PICTURE(...)
#include "components/PanelPictures.def"
#undef MERVANE_PANEL_IMAGE
#undef MERVANE_WINDOW_PICTURE
#undef MERVANE_WIZARD_PICTURE
};
inline constexpr std::size_t kPanelImages = std::size(kPanelImageTable);

// The image controls of the main window, by their row.
class PanelImageSet {
 public:
  ImageControl*& operator[](PanelImage id) { return images_[static_cast<std::size_t>(id)]; }
  ImageControl* operator[](PanelImage id) const { return images_[static_cast<std::size_t>(id)]; }

 private:
  std::array<ImageControl*, kPanelImages> images_{};
};

// What shows a picture of the calibration wizard, and the colour it stands for (in the wizard's order
// of its banners and lights: green, amber, red, dark).
enum class WizardPictureSpot { Banner, RangeLights };
enum class WizardPictureColour { Green, Amber, Red, Dark };

struct WizardPictureRow {
  const char* file;  // file name without ".png"
  int width;
  int height;
  WizardPictureSpot spot;
  WizardPictureColour colour;
};

// The wizard's pictures in its loading order.
inline constexpr WizardPictureRow kWizardPictureTable[] = {
#define MERVANE_PANEL_IMAGE(...)
#define MERVANE_WINDOW_PICTURE(...)
#define MERVANE_WIZARD_PICTURE(file, width, height, spot, colour) \
  {file, width, height, WizardPictureSpot::spot, WizardPictureColour::colour},
#include "components/PanelPictures.def"
#undef MERVANE_PANEL_IMAGE
#undef MERVANE_WINDOW_PICTURE
#undef MERVANE_WIZARD_PICTURE
};

struct PictureFile {
  const char* name;  // file name without ".png"
  int width;
  int height;
};

// Every picture file the build draws, each once: the image controls' files, then the windows'.
std::vector<PictureFile> PictureFiles();

// The picture of that name at its size; a null image for a name not in the table.
QImage DrawPanelPicture(const QString& name);

/*
 * Builds the borderless About dialog at a fixed 365 by 186 size, with a full-size picture label
 * and a hidden Ok button, and centres it on the screen. FormCreate then replaces the built-in
 * picture with custom/IAbout.png from the program folder when that file loads, and records where
 * the picture came from. The global FPresentacion points at the most recently constructed dialog.
 */
#include "app/TFPresentacion.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/StartupValues.h"
#include "components/ImageControl.h"
#include "components/PanelPictures.h"
#include "platform/qt/WindowPlacement.h"

TFPresentacion* FPresentacion = nullptr;

TFPresentacion::TFPresentacion(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  // The destructor clears this global only while it still points here, so destroying an older
  // dialog leaves a newer one reachable.
  FPresentacion = this;
  setObjectName("FPresentacion");
  setWindowTitle("Mervane Presentation");
  setModal(false);
  setFixedSize(365, 186);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 365, 186);
  Image1->setPixmap(QPixmap::fromImage(DrawPanelPicture("IAbout")));
  Image1->setAccessibleName("Mervane");  // the program's picture

  SBAceptar = new QPushButton("Ok", this);
  SBAceptar->setObjectName("SBAceptar");
  SBAceptar->setGeometry(149, 156, 67, 21);
  SBAceptar->setVisible(false);
  connect(SBAceptar, &QPushButton::clicked, this, &TFPresentacion::SBAceptarClick);

  plat::CentreOnScreen(*this);
  FormCreate();
}

TFPresentacion::~TFPresentacion() {
  if (FPresentacion == this) FPresentacion = nullptr;
}

void TFPresentacion::FormCreate() {
  // A missing or unreadable picture keeps the design picture.
  if (AppDir.isEmpty()) return;
  const QString path = AppDir + "custom/IAbout.png";
  const QImage picture = LoadPictureFile(path);
  if (picture.isNull()) return;
  Image1->setPixmap(QPixmap::fromImage(picture));
  // The label takes the file's own size: a larger picture is cut off at the dialog's fixed edges,
  // and a smaller one leaves background showing.
  Image1->resize(picture.size());
  pictureSource_ = path;
}

void TFPresentacion::SBAceptarClick() {
  // WA_DeleteOnClose is not set here, so close only hides the dialog and FPresentacion keeps
  // pointing at it.
  close();
}

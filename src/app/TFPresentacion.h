#pragma once
// The About window: a borderless picture with an Ok button, shown modeless by Help > About and hidden
// again by Ok. It is never translated.

#include <QDialog>

class QLabel;
class QPushButton;

class TFPresentacion : public QDialog {
  Q_OBJECT

 public:
  explicit TFPresentacion(QWidget* parent = nullptr);
  ~TFPresentacion() override;

  QLabel* Image1 = nullptr;
  QPushButton* SBAceptar = nullptr;

  void FormCreate();
  void SBAceptarClick();
  // Where the picture came from: the path of the loaded file, or empty for the design picture.
  const QString& pictureSource() const { return pictureSource_; }

 private:
  QString pictureSource_;
};

extern TFPresentacion* FPresentacion;

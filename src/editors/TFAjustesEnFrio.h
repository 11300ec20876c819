#pragma once
// The cold settings page: the cold-engine correction in three CNF words of two signed bytes each, a
// static correction with its temperature limit and a dynamic correction for deceleration and
// acceleration between a lower and a higher temperature limit. A slider move writes its own byte
// only. Modeless, from the main window; it re-reads the ECU's configuration only after
// the link has dropped and come back while it is open.

#include "editors/ConfigPage.h"

class TspSkinGEdit;

class TFAjustesEnFrio : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFAjustesEnFrio(QWidget* parent = nullptr);
  ~TFAjustesEnFrio() override;

  void ResetStaticClick();    // word 77 to 0
  void spSkinButton5Click();  // words 78 and 79 to 0

  QSlider* SS_CNF_TEMPRED_CORRECTION_LO;  // static correction, 0.1 %
  QSlider* SS_CNF_TEMPRED_CORRECTION_HI;  // its temperature limit, °C
  QSlider* SS_CNF_TEMPRED_CORRECTION_LIMITS_LO;
  QSlider* SS_CNF_TEMPRED_CORRECTION_LIMITS_HI;
  QSlider* SS_CNF_TEMPRED_CORRECTION_AC_DES_LO;  // deceleration, 0.1 %
  QSlider* SS_CNF_TEMPRED_CORRECTION_AC_DES_HI;  // acceleration, 0.1 %
  TspSkinGEdit* GE_CNF_TEMPRED_CORRECTION_LO;
  TspSkinGEdit* GE_CNF_TEMPRED_CORRECTION_HI;
  TspSkinGEdit* GE_CNF_TEMPRED_CORRECTION_LIMITS_LO;
  TspSkinGEdit* GE_CNF_TEMPRED_CORRECTION_LIMITS_HI;
  TspSkinGEdit* GE_CNF_TEMPRED_CORRECTION_AC_DES_LO;
  TspSkinGEdit* GE_CNF_TEMPRED_CORRECTION_AC_DES_HI;
  QPushButton* ResetStatic;
  QPushButton* spSkinButton5;

 protected:
  void LoadControls() override;

 private:
  enum class Readout { Temperature, Correction };
  // A slider over one signed byte of a word, with its read-out.
  QSlider* AddByteSlider(QFormLayout* form, const char* name, const char* caption, int minimum, int maximum,
                         TspSkinGEdit*& readOut, const char* readOutName, const WordRef& byte, Readout kind);
  bool DecelerationAvailable() const;
};

extern TFAjustesEnFrio* FAjustesEnFrio;

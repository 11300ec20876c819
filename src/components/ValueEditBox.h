#pragma once
// The value edit box: an edit bound to one TGVar, its Variable. SetVariable stores a value and at
// once renders it into the text by the value's kind and the box's number format (Formato,
// Precision, Digitos). Every change of the text, typed or rendered, is parsed back into the value
// (ValidarContenido), so the stored value follows what the box shows; with CheqRango on, values
// outside Minimo..Maximo are refused. Bad input is reported only through the events and by putting
// back the text of the stored value.
//
// The two boxes of the program, TspSkinGEdit and TGEdit, are this class on the two edit flavours
// (EditBase.h).

#include "components/EditBase.h"
#include "components/GVar.h"
#include "platform/qt/QtNumberText.h"

class TValueEditBox : public TEditBase {
 public:
  // The bound value; callers read it directly (GetReal to colour a gauge, for instance).
  TGVar Variable;

  plat::TNotifyEvent OnFormatError;  // changed text does not parse
  plat::TNotifyEvent OnOutOfRange;   // a changed value falls outside the range (CheqRango on)
  plat::TNotifyEvent OnExitInRange;  // the focus leaves with a valid value, CheqRango on

  // Each stores its argument as TGVar assignment does, then renders it.
  void SetVariable(TGVar value);
  void SetVariable(char value);
  void SetVariable(short value);
  void SetVariable(int value);
  void SetVariable(float value);
  void SetVariable(double value);
  void SetVariable(const char16_t* text);

  // Renders Variable into the text: the character; the integer in decimal; the real in the box's
  // float format; the text unchanged; the duration as ss, mm:ss, hh:mm:ss or dd - hh:mm:ss by
  // Precision 1, 2, 3 or other; an empty text for an unknown tag.
  void ActualizarTexto();

  plat::TFloatFormat Formato() const { return formato_; }
  void SetFormato(plat::TFloatFormat format);  // re-renders a real
  int Precision() const { return precision_; }
  void SetPrecision(int precision);  // 1..9 only; re-renders a real or a duration
  int Digitos() const { return digitos_; }
  void SetDigitos(int digits);  // 1..9 only; re-renders a real

  double Maximo() const { return maximo_; }
  double Minimo() const { return minimo_; }
  // Take a bound only above Minimo (below Maximo) and move a stored number that lies beyond it
  // onto it, without rendering and without events.
  void SetMax(double value);
  void SetMin(double value);
  bool CheqRango() const { return cheqRango_; }
  // Turning it on moves the stored number into the range.
  void SetCheqRango(bool on);
  // The result of the last validation.
  bool EnRango() const { return enRango_; }

  // Parses the text into the value and tests the range; true when the text stands.
  bool ValidarContenido();

 protected:
  TValueEditBox(QWidget* owner, Flavor flavor);

  void Change() override;
  void KeyPress(char16_t& key) override;
  void DoExit() override;

 private:
  bool ValidateInteger();
  bool ValidateReal();
  void ValidateText();
  bool Refuse(const plat::TNotifyEvent& event);

  // The text of the last real rendered, with all that shaped it: read-outs are given the same value
  // over and over, and formatting it again costs more than the rest of their refresh.
  struct RenderedReal {
    bool valid = false;
    std::uint64_t bits = 0;
    plat::TFloatFormat format = plat::ffGeneral;
    int precision = 0, digits = 0;
    plat::TFormatSettings settings;
    QString text;
  };
  QString RealText();

  RenderedReal rendered_;
  plat::TFloatFormat formato_ = plat::ffGeneral;
  int precision_ = 10;
  int digitos_ = 10;
  double maximo_ = 2147483647.0;
  double minimo_ = -2147483648.0;
  bool cheqRango_ = false;
  bool enRango_ = true;
};

// The duration text of a number of seconds by precision (see ActualizarTexto).
QString FormatDuration(std::int32_t seconds, int precision);

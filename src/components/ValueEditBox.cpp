/*
 * Implements an edit box bound to one TGVar. Setting the value rewrites the text according to the
 * value's type (ActualizarTexto), and each text change or exit parses the text back through
 * ValidarContenido. A parse failure, or a value outside minimo_..maximo_ while cheqRango_ is on,
 * raises OnFormatError or OnOutOfRange and restores the text from the stored value. Real values
 * are formatted with formato_, precision_ and digitos_, and the last rendering is cached.
 */
#include "components/ValueEditBox.h"

#include <bit>
#include <cstdlib>
#include <string>

#include "components/AnsiText.h"
#include "platform/IntConvert.h"

using plat::FormatSettings;

namespace {

// At least two digits, zero-padded after the sign: -5 gives "-05".
QString TwoDigits(std::int32_t value) {
  // Widening to 64 bits keeps the magnitude of the lowest int32 value representable.
  std::int64_t magnitude = std::llabs(std::int64_t(value));
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return QString::fromLatin1(value < 0 ? "-" : "") + QString::fromStdString(digits);
}

}  // namespace

QString FormatDuration(std::int32_t seconds, int precision) {
  std::int32_t rest = seconds;
  // Precision 1 gives seconds only, 2 gives minutes and seconds, and 3 adds hours; any other value
  // adds days as well.
  switch (precision) {
    case 1:
      return TwoDigits(TGVar::ExtraerSegundos(rest));
    case 2: {
      std::int32_t minutes = TGVar::ExtraerMinutos(rest);
      return TwoDigits(minutes) + u':' + TwoDigits(TGVar::ExtraerSegundos(rest));
    }
    case 3: {
      std::int32_t hours = TGVar::ExtraerHoras(rest);
      std::int32_t minutes = TGVar::ExtraerMinutos(rest);
      return TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(TGVar::ExtraerSegundos(rest));
    }
    default: {
      std::int32_t days = TGVar::ExtraerDias(rest);
      std::int32_t hours = TGVar::ExtraerHoras(rest);
      std::int32_t minutes = TGVar::ExtraerMinutos(rest);
      return TwoDigits(days) + QStringLiteral(" - ") + TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' +
             TwoDigits(TGVar::ExtraerSegundos(rest));
    }
  }
}

TValueEditBox::TValueEditBox(QWidget* owner, Flavor flavor) : TEditBase(owner, flavor) {
  // A new box holds the character 'E' and shows it; that first text change runs a first
  // validation, which a character always passes.
  Variable = 'E';
  ActualizarTexto();
}

// ---------------------------------------------------------------------------------------------
// Value and display

void TValueEditBox::SetVariable(TGVar value) {
  Variable = value;
  ActualizarTexto();
}

void TValueEditBox::SetVariable(char value) {
  Variable = value;
  ActualizarTexto();
}

void TValueEditBox::SetVariable(short value) {
  SetVariable(int(value));
}

void TValueEditBox::SetVariable(int value) {
  Variable = value;
  ActualizarTexto();
}

void TValueEditBox::SetVariable(float value) {
  SetVariable(double(value));
}

void TValueEditBox::SetVariable(double value) {
  Variable = value;
  ActualizarTexto();
}

void TValueEditBox::SetVariable(const char16_t* text) {
  Variable = text;
  ActualizarTexto();
}

void TValueEditBox::ActualizarTexto() {
  switch (Variable.Tipo) {
    case TGVar::kCaracter:
      // A NUL character has nothing to show.
      SetText(Variable.Caracter == '\0' ? QString() : QString(QChar(WideFromAnsi(Variable.Caracter))));
      break;
    case TGVar::kEntero:
      SetText(QString::number(Variable.Entero));
      break;
    case TGVar::kReal:
      SetText(RealText());
      break;
    case TGVar::kTexto: {
      std::u16string_view text = Variable.TextView();
      SetText(QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())));
      break;
    }
    case TGVar::kSegundos:
      SetText(FormatDuration(Variable.Segundos, precision_));
      break;
    default:
      SetText(QString());
      break;
  }
}

QString TValueEditBox::RealText() {
  const plat::TFormatSettings& settings = FormatSettings();
  const auto bits = std::bit_cast<std::uint64_t>(Variable.Real);  // -0 and NaN render apart
  // The text is rebuilt only when the value's bits, the format, the precision, the digit count or
  // the format settings differ from the last rendering, so repeated updates of an unchanged value
  // skip FloatToStrF.
  if (!rendered_.valid || rendered_.bits != bits || rendered_.format != formato_ ||
      rendered_.precision != precision_ || rendered_.digits != digitos_ || !(rendered_.settings == settings))
    rendered_ = {true,
                 bits,
                 formato_,
                 precision_,
                 digitos_,
                 settings,
                 plat::FloatToStrF(Variable.Real, formato_, precision_, digitos_, settings)};
  return rendered_.text;
}

void TValueEditBox::SetFormato(plat::TFloatFormat format) {
  if (format == formato_) return;
  formato_ = format;
  if (Variable.Tipo == TGVar::kReal) ActualizarTexto();
}

void TValueEditBox::SetPrecision(int precision) {
  // Precision outside 1..9 is ignored; precision also picks the parts a duration shows.
  if (precision == precision_ || precision < 1 || precision > 9) return;
  precision_ = precision;
  if (Variable.Tipo == TGVar::kReal || Variable.Tipo == TGVar::kSegundos) ActualizarTexto();
}

void TValueEditBox::SetDigitos(int digits) {
  if (digits == digitos_ || digits < 1 || digits > 9) return;
  digitos_ = digits;
  if (Variable.Tipo == TGVar::kReal) ActualizarTexto();
}

// ---------------------------------------------------------------------------------------------
// Range

void TValueEditBox::SetMax(double value) {
  // A maximum not above the minimum is ignored, and so is NaN, because the negated comparison is
  // true for it.
  if (!(value > minimo_)) return;
  maximo_ = value;
  // The stored value is clamped to the new bound even while cheqRango_ is off, but the text is not
  // rewritten here.
  if (Variable.Tipo == TGVar::kReal && Variable.Real > maximo_) {
    Variable.Real = maximo_;
  } else if (Variable.Tipo == TGVar::kEntero) {
    // A bound beyond the int32 range saturates instead of wrapping.
    std::int32_t bound = plat::Trunc(maximo_);
    if (Variable.Entero > bound) Variable.Entero = bound;
  }
}

void TValueEditBox::SetMin(double value) {
  if (!(value < maximo_)) return;
  minimo_ = value;
  if (Variable.Tipo == TGVar::kReal && Variable.Real < minimo_) {
    Variable.Real = minimo_;
  } else if (Variable.Tipo == TGVar::kEntero) {
    std::int32_t bound = plat::Trunc(minimo_);
    if (Variable.Entero < bound) Variable.Entero = bound;
  }
}

void TValueEditBox::SetCheqRango(bool on) {
  if (on == cheqRango_) return;
  cheqRango_ = on;
  if (on) {
    // Turning the check on clamps the stored value to the current bounds again; each setter
    // accepts its own bound as long as minimo_ is below maximo_.
    SetMin(minimo_);
    SetMax(maximo_);
  }
}

// ---------------------------------------------------------------------------------------------
// Input

void TValueEditBox::Change() {
  // When a validator accepts a new value it calls Change again. That second pass finds the text
  // equal to the stored value and stops there.
  TEditBase::Change();
  ValidarContenido();
}

void TValueEditBox::KeyPress(char16_t& key) {
  if (Variable.Tipo == TGVar::kCaracter) {
    // A printable key replaces the character value: the text is cleared and the key, converted to
    // ANSI, becomes the value.
    if (key >= 32) {
      SetText(QString());
      Variable = AnsiFromWide(key);
    }
  } else if (Variable.Tipo == TGVar::kReal) {
    // Either '.' or ',' becomes the decimal separator the parser expects.
    if (key == u'.' || key == u',') key = FormatSettings().DecimalSeparator;
  }
  TEditBase::KeyPress(key);
}

void TValueEditBox::DoExit() {
  // OnExitInRange fires only when the text validates and the range check is on; the base DoExit
  // runs in every case.
  if (ValidarContenido() && cheqRango_ && OnExitInRange) OnExitInRange(this);
  TEditBase::DoExit();
}

bool TValueEditBox::ValidarContenido() {
  bool valid = true;
  switch (Variable.Tipo) {
    case TGVar::kEntero:
      valid = ValidateInteger();
      break;
    case TGVar::kReal:
      valid = ValidateReal();
      break;
    case TGVar::kTexto:
      // Text has no failure case, so valid stays true.
      ValidateText();
      break;
    default:
      break;
  }
  enRango_ = valid;
  return valid;
}

bool TValueEditBox::Refuse(const plat::TNotifyEvent& event) {
  if (event) event(this);
  ActualizarTexto();  // the text goes back to the stored value
  return false;
}

bool TValueEditBox::ValidateInteger() {
  const QString text = Text();
  std::int32_t candidate = 0;
  // An empty text is taken as 0 without parsing.
  if (!text.isEmpty() && !plat::TryStrToInt(text, candidate)) return Refuse(OnFormatError);
  // An unchanged value passes without the range test, so a value that SetVariable stored outside
  // the range is not refused.
  if (candidate == Variable.Entero) return true;  // no range test for what is stored already
  if (cheqRango_ && (double(candidate) > maximo_ || double(candidate) < minimo_)) return Refuse(OnOutOfRange);
  Variable.Entero = candidate;
  Change();
  return true;
}

bool TValueEditBox::ValidateReal() {
  const QString text = Text();
  double candidate = 0.0;
  if (!text.isEmpty() && !plat::TryTextToFloat(text, candidate, FormatSettings()))
    return Refuse(OnFormatError);
  if (candidate == Variable.Real) return true;
  if (cheqRango_ && (candidate > maximo_ || candidate < minimo_)) return Refuse(OnOutOfRange);
  Variable.Real = candidate;
  Change();
  return true;
}

void TValueEditBox::ValidateText() {
  // The value holds at most 2,047 units: compare what it can hold, or a longer text would be
  // stored again and again.
  const QString text = Text();
  const QStringView held = QStringView(text).left(TGVar::kMaxTextLength);
  const std::u16string_view stored = Variable.TextView();
  const QStringView storedView(stored.data(), qsizetype(stored.size()));
  // Skin boxes compare the UTF-16 text exactly; other flavours compare both texts after
  // AnsiRoundTrip.
  const bool differs =
      EditFlavor() == Flavor::Skin ? held != storedView : AnsiRoundTrip(held) != AnsiRoundTrip(storedView);
  if (!differs) return;
  Variable = std::u16string_view(reinterpret_cast<const char16_t*>(held.utf16()), std::size_t(held.size()));
  Change();
}

/*
 * Implements the tagged value. Constructors and assignments set the tag and write the one slot it
 * names. Text always goes through StoreText, which truncates it and terminates it inside the fixed
 * buffer. Assigning from another TGVar copies the tag first, then switches on it to copy that one
 * slot. The static Extraer helpers split a second count that the caller holds: each removes its
 * whole units from the remainder, so they are called from days down to seconds.
 */
#include "components/GVar.h"

#include <algorithm>

TGVar::TGVar() = default;

TGVar::TGVar(int value) : Tipo(kEntero), Entero(value) {}

TGVar::TGVar(double value) : Tipo(kReal), Real(value) {}

TGVar::TGVar(const char16_t* text) : Tipo(kTexto) {
  StoreText(text ? std::u16string_view(text) : std::u16string_view());
}

TGVar::TGVar(std::u16string_view text) : Tipo(kTexto) {
  StoreText(text);
}

TGVar TGVar::FromSeconds(std::int32_t seconds) {
  TGVar value;
  value.Tipo = kSegundos;
  value.Segundos = seconds;
  return value;
}

// Truncating to kMaxTextLength always leaves room for the terminator; e.g. 3000 units keep the
// first 2047, and Texto[2047] becomes 0.
void TGVar::StoreText(std::u16string_view text) {
  std::size_t length = std::min<std::size_t>(text.size(), kMaxTextLength);
  std::copy_n(text.data(), length, Texto);
  Texto[length] = u'\0';
}

std::u16string_view TGVar::TextView() const {
  return std::u16string_view(Texto);
}

TGVar& TGVar::operator=(const TGVar& other) {
  if (this == &other) return *this;
  Tipo = other.Tipo;
  switch (Tipo) {
    case kCaracter:
      Caracter = other.Caracter;
      break;
    case kEntero:
      Entero = other.Entero;
      break;
    case kReal:
      Real = other.Real;
      break;
    case kTexto:
      StoreText(other.TextView());
      break;
    case kSegundos:
      Segundos = other.Segundos;
      break;
    default:
      break;
  }
  return *this;
}

char TGVar::operator=(char value) {
  Tipo = kCaracter;
  Caracter = value;
  return value;
}

int TGVar::operator=(int value) {
  Tipo = kEntero;
  Entero = value;
  return value;
}

double TGVar::operator=(double value) {
  Tipo = kReal;
  Real = value;
  return value;
}

// A null pointer stores an empty text; the view assignment below sets the tag to text.
const char16_t* TGVar::operator=(const char16_t* text) {
  *this = text ? std::u16string_view(text) : std::u16string_view();
  return text;
}

std::u16string_view TGVar::operator=(std::u16string_view text) {
  Tipo = kTexto;
  StoreText(text);
  return text;
}

// E.g. remainder 90061: 1 day, leaving 3661; then ExtraerHoras gives 1 and leaves 61,
// ExtraerMinutos gives 1 and leaves 1, and ExtraerSegundos gives 1. A negative remainder truncates
// toward zero, so every part comes out negative or zero.
std::int32_t TGVar::ExtraerDias(std::int32_t& remainder) {
  std::int32_t days = remainder / 86400;
  remainder -= days * 86400;
  return days;
}

std::int32_t TGVar::ExtraerHoras(std::int32_t& remainder) {
  std::int32_t hours = remainder / 3600;
  remainder -= hours * 3600;
  return hours;
}

std::int32_t TGVar::ExtraerMinutos(std::int32_t& remainder) {
  std::int32_t minutes = remainder / 60;
  remainder -= minutes * 60;
  return minutes;
}

std::int32_t TGVar::ExtraerSegundos(const std::int32_t& remainder) {
  return remainder % 60;
}

#pragma once
// The tagged value that the value edit boxes show and edit: one value of one of five kinds, with
// one slot per kind. A plain value: no heap, built on the stack and passed by copy.
//
// Only the slot the tag names carries the value. Constructors and assignments write the tag and
// that slot (the constructors also empty the text); the getters read their slot whatever the tag,
// so asking for another slot returns what was last written there (zero when nothing was).
// Assigning one TGVar to another copies the tag and the one slot it names; copying a TGVar
// (passing or returning it by value) copies every slot.

#include <cstdint>
#include <string_view>

using TipoGVar = std::int8_t;

class TGVar {
 public:
  static constexpr TipoGVar kCaracter = 0;
  static constexpr TipoGVar kEntero = 1;
  static constexpr TipoGVar kReal = 2;
  static constexpr TipoGVar kTexto = 3;
  static constexpr TipoGVar kSegundos = 4;
  // Capacity of Texto in 16-bit units, the terminator included.
  static constexpr int kTextCapacity = 2048;
  static constexpr int kMaxTextLength = kTextCapacity - 1;

  TGVar();  // integer 0
  explicit TGVar(int value);
  explicit TGVar(double value);
  // The first 2,047 units of the text (a null pointer is an empty text).
  explicit TGVar(const char16_t* text);
  explicit TGVar(std::u16string_view text);
  // A duration in whole seconds (tag 4).
  static TGVar FromSeconds(std::int32_t seconds);

  TGVar(const TGVar&) = default;
  // Tag, then only the slot the tag names; a tag outside 0..4 copies the tag alone.
  TGVar& operator=(const TGVar& other);
  // Each gives back the value it stored.
  char operator=(char value);
  int operator=(int value);
  double operator=(double value);
  const char16_t* operator=(const char16_t* text);
  std::u16string_view operator=(std::u16string_view text);

  TipoGVar GetTipo() const { return Tipo; }
  char GetCaracter() const { return Caracter; }
  std::int32_t GetEntero() const { return Entero; }
  double GetReal() const { return Real; }
  std::int32_t GetSegundos() const { return Segundos; }
  // The text slot of this very value; changed by later assignments to it.
  const char16_t* GetTexto() const { return Texto; }
  std::u16string_view TextView() const;

  // Duration split on a remainder the caller holds: each takes the whole remainder in its unit
  // (truncating division) and leaves the rest; ExtraerSegundos leaves the remainder alone.
  static std::int32_t ExtraerDias(std::int32_t& remainder);
  static std::int32_t ExtraerHoras(std::int32_t& remainder);
  static std::int32_t ExtraerMinutos(std::int32_t& remainder);
  static std::int32_t ExtraerSegundos(const std::int32_t& remainder);

  TipoGVar Tipo = kEntero;
  char16_t Texto[kTextCapacity] = {};
  char Caracter = 0;
  std::int32_t Entero = 0;
  double Real = 0;
  std::int32_t Segundos = 0;

 private:
  void StoreText(std::u16string_view text);
};

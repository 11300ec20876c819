/*
 * Implements TGSerie over a span of caller-owned points: SetPuntos attaches the span and clamps
 * the count, AgregarPunto writes into the next free element, and Assign shares the source's span.
 */
#include "components/TGSerie.h"

#include <algorithm>

using namespace plat;

TGSerie::TGSerie() = default;

void TGSerie::SetPuntos(std::span<TPunto> puntos) {
  puntos_ = puntos;
  // Example: a count of 10 with a new 4-point span leaves CantidadPuntos at 4.
  SetCantidadPuntos(std::min<std::size_t>(std::size_t(CantidadPuntos()), puntos_.size()));
  ResetDrawing(true);
  NotifyChange();
}

TPunto TGSerie::LeerPunto(int index) const {
  if (index < 0 || index >= CantidadPuntos()) return {};
  return puntos_[std::size_t(index)];
}

void TGSerie::AgregarPunto(TPunto punto) {
  auto next = std::size_t(CantidadPuntos());
  if (next >= puntos_.size()) return;
  puntos_[next] = punto;
  SetCantidadPuntos(CantidadPuntos() + 1);
  NotifyNewPoint();
}

void TGSerie::Assign(const TPersistent* source) {
  auto other = dynamic_cast<const TGSerie*>(source);
  if (!other || other == this) return;
  AssignTools(*other);
  LimpiarSerie();
  SetPuntos(other->puntos_);
  SetCantidadPuntos(std::min<std::size_t>(std::size_t(other->CantidadPuntos()), puntos_.size()));
  AssignSettings(*other);
}

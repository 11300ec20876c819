#pragma once
// A curve of the XY charts TGGraficoXYBMP and TGGraficoXY, whose points live in an array the caller
// owns and attaches with SetPuntos. The series reads and writes that array in place and never
// copies it, so a curve of any length costs nothing to attach.
//
// The array is attached together with its capacity: AgregarPunto beyond it is ignored (and sends
// no notification), and LeerPunto outside the points gives (0, 0).

#include <span>

#include "components/ChartSeries.h"

class TGSerie : public ChartSeries {
 public:
  TGSerie();

  // Attaches the caller's array (no copy), which must stay alive while it is attached; an empty
  // span detaches. CantidadPuntos is kept, but never above the new capacity. Resets the drawing
  // state, then OnChange.
  void SetPuntos(std::span<TPunto> puntos);
  std::span<TPunto> Puntos() const { return puntos_; }

  TPunto LeerPunto(int index) const override;
  void AgregarPunto(TPunto punto) override;

  // From another TGSerie: pens and brush, LimpiarSerie, the source's array (shared) and point
  // count, title and switches, drawing state and notification handlers. RadioMarca, Opacidad and
  // the number format stay this series' own. Two OnChange go through this series' handlers before
  // they are replaced by the source's.
  void Assign(const plat::TPersistent* source) override;

 private:
  std::span<TPunto> puntos_;
};

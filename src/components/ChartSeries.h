#pragma once
// What the two kinds of chart series have in common: the settings of one curve (line pen, point
// markers, maximum and minimum marks, its own Y range, its scale labels and title), the drawing
// state the series drawing advances, and the two notifications through which a series tells its
// chart to redraw everything (OnChange) or only what was added (OnNewPoint). A series never draws.
//
// TGSerie (TGSerie.h) reads its points from an array the caller owns; TGPlotXYData (TGPlotXYData.h)
// owns its points and a selection. The charts draw both through this interface.

#include <QString>

#include "platform/qt/Graphics.h"
#include "platform/qt/QtNumberText.h"

// A point of a chart series.
struct TPunto {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const TPunto&, const TPunto&) = default;
};

class ChartSeries : public plat::TPersistent {
 public:
  ChartSeries();
  ChartSeries(const ChartSeries&) = delete;
  ChartSeries& operator=(const ChartSeries&) = delete;

  // ---- points
  int CantidadPuntos() const { return cantidadPuntos_; }
  // The point at an index; (0, 0) for an index that holds no point.
  virtual TPunto LeerPunto(int index) const = 0;
  // Adds a point after the last one, then the new-point notification.
  virtual void AgregarPunto(TPunto punto) = 0;
  // Empties the series (the mark indices stay), then OnChange.
  virtual void LimpiarSerie();
  // Whether the series drawing works with the lowest set bit of each y instead of y itself.
  virtual bool InBitsMode() const { return false; }

  // ---- drawing state, advanced by the series drawing
  int CantidadPuntosDibujados() const { return cantidadPuntosDibujados_; }
  void SetCantidadPuntosDibujados(int count);  // kept within 0..CantidadPuntos
  bool EstabaAdentro() const { return estabaAdentro_; }
  void SetEstabaAdentro(bool inside) { estabaAdentro_ = inside; }
  bool EstoyAdentro() const { return estoyAdentro_; }
  void SetEstoyAdentro(bool inside) { estoyAdentro_ = inside; }

  // ---- settings (each setter ends with at most one notification)
  plat::TPen& Pen() { return pen_; }  // changed in place: no notification
  const plat::TPen& Pen() const { return pen_; }
  void SetPen(const plat::TPen& pen);
  plat::TPen& PenMarca() { return penMarca_; }
  const plat::TPen& PenMarca() const { return penMarca_; }
  void SetPenMarca(const plat::TPen& pen);
  plat::TBrush& BrushMarca() { return brushMarca_; }
  const plat::TBrush& BrushMarca() const { return brushMarca_; }
  void SetBrushMarca(const plat::TBrush& brush);

  double EjeYOrigen() const { return ejeYOrigen_; }
  double EjeYFin() const { return ejeYFin_; }
  // 0 EjeYOrigen, 1 EjeYFin.
  void SetEjeY(int index, double value);

  bool MuestraMarcaMaximo() const { return muestraMarcaMaximo_; }
  bool MuestraMarcaMinimo() const { return muestraMarcaMinimo_; }
  // 0 maximum, 1 minimum.
  void SetMuestraMarca(int index, bool show);
  int PuntoMarcaMaximo() const { return puntoMarcaMaximo_; }
  int PuntoMarcaMinimo() const { return puntoMarcaMinimo_; }
  // 0 maximum, 1 minimum; only an index of an existing point is taken.
  void SetPuntoMarca(int index, int pointIndex);

  bool HabilitaRotulo() const { return habilitaRotulo_; }
  bool RotuloADerecha() const { return rotuloADerecha_; }
  bool HabilitaTitulo() const { return habilitaTitulo_; }
  bool Habilitada() const { return habilitada_; }
  bool UnirPuntos() const { return unirPuntos_; }
  bool MarcarPuntos() const { return marcarPuntos_; }
  // 0 HabilitaRotulo, 1 RotuloADerecha, 2 HabilitaTitulo, 3 Habilitada, 4 UnirPuntos,
  // 5 MarcarPuntos.
  void SetHabilitacion(int index, bool value);

  const QString& Titulo() const { return titulo_; }
  void SetTitulo(const QString& titulo);
  int RadioMarca() const { return radioMarca_; }
  void SetRadioMarca(int radius);  // 2..19
  double Opacidad() const { return opacidad_; }
  void SetOpacidad(double opacity);

  // Number format of the series' own scale labels.
  plat::TFloatFormat Format() const { return format_; }
  void SetFormat(plat::TFloatFormat format);
  int Precision() const { return precision_; }
  void SetPrecision(int precision);
  int Digits() const { return digits_; }
  void SetDigits(int digits);

  // Set by the owning chart.
  plat::TNotifyEvent OnChange;
  plat::TNotifyEvent OnNewPoint;

 protected:
  void NotifyChange();
  // OnNewPoint, or OnChange when OnNewPoint is not assigned.
  void NotifyNewPoint();
  // Back to drawing from the first point, optionally forgetting where the last point lay.
  void ResetDrawing(bool insideFlags);
  void SetCantidadPuntos(int count);

  // The settings copy shared by both kinds of series: the pens and brush first, then, after the
  // caller has brought over the points, the drawn count, the title and the plain fields.
  void AssignTools(const ChartSeries& source);
  void AssignSettings(const ChartSeries& source);

 private:
  plat::TPen pen_;
  int cantidadPuntos_ = 0;
  int cantidadPuntosDibujados_ = 0;
  double ejeYOrigen_ = 0.0;
  double ejeYFin_ = 10.0;
  bool estabaAdentro_ = false;
  bool estoyAdentro_ = false;
  bool muestraMarcaMaximo_ = false;
  bool muestraMarcaMinimo_ = false;
  int puntoMarcaMaximo_ = 0;
  int puntoMarcaMinimo_ = 0;
  plat::TPen penMarca_;
  plat::TBrush brushMarca_;
  bool habilitaRotulo_ = false;
  bool rotuloADerecha_ = false;
  bool habilitaTitulo_ = false;
  QString titulo_;
  bool habilitada_ = false;
  int radioMarca_ = 5;
  bool unirPuntos_ = true;
  bool marcarPuntos_ = false;
  double opacidad_ = 1.0;
  int digits_ = 4;
  int precision_ = 5;
  plat::TFloatFormat format_ = plat::ffGeneral;
};

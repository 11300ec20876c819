/*
 * Every setter follows the same path: it stores the value, then may call ResetDrawing, then sends
 * one notification. ResetDrawing(true) makes the next drawing start from the first point and also
 * forgets where the last point lay. ResetDrawing(false) keeps that. Mark and visibility changes go
 * through NotifyNewPoint. That call falls back to OnChange when the chart has not assigned
 * OnNewPoint.
 */
#include "components/ChartSeries.h"

#include <algorithm>

using namespace plat;

ChartSeries::ChartSeries() = default;

void ChartSeries::NotifyChange() {
  if (OnChange) OnChange(this);
}

void ChartSeries::NotifyNewPoint() {
  if (OnNewPoint) {
    OnNewPoint(this);
  } else {
    NotifyChange();
  }
}

// A drawn count of 0 makes the series drawing start again at point 0.
void ChartSeries::ResetDrawing(bool insideFlags) {
  cantidadPuntosDibujados_ = 0;
  if (insideFlags) {
    estabaAdentro_ = false;
    estoyAdentro_ = false;
  }
}

// A negative count becomes 0. The drawn count is cut down so it never exceeds the point count:
// with 10 drawn and a new count of 4, the drawn count becomes 4.
void ChartSeries::SetCantidadPuntos(int count) {
  cantidadPuntos_ = std::max(count, 0);
  cantidadPuntosDibujados_ = std::min(cantidadPuntosDibujados_, cantidadPuntos_);
}

void ChartSeries::SetCantidadPuntosDibujados(int count) {
  cantidadPuntosDibujados_ = std::clamp(count, 0, cantidadPuntos_);
}

// Both mark flags are cleared, so an empty series shows no maximum or minimum mark.
void ChartSeries::LimpiarSerie() {
  cantidadPuntos_ = 0;
  cantidadPuntosDibujados_ = 0;
  estabaAdentro_ = false;
  estoyAdentro_ = false;
  muestraMarcaMaximo_ = false;
  muestraMarcaMinimo_ = false;
  NotifyChange();
}

// The line pen also resets the inside flags. The marker pen and brush below keep them.
void ChartSeries::SetPen(const TPen& pen) {
  pen_.Assign(&pen);
  ResetDrawing(true);
  NotifyChange();
}

void ChartSeries::SetPenMarca(const TPen& pen) {
  penMarca_.Assign(&pen);
  ResetDrawing(false);
  NotifyChange();
}

void ChartSeries::SetBrushMarca(const TBrush& brush) {
  brushMarca_.Assign(&brush);
  ResetDrawing(false);
  NotifyChange();
}

// Any index other than 0 or 1 returns without resetting or notifying.
void ChartSeries::SetEjeY(int index, double value) {
  if (index == 0) {
    ejeYOrigen_ = value;
  } else if (index == 1) {
    ejeYFin_ = value;
  } else {
    return;
  }
  ResetDrawing(true);
  NotifyChange();
}

void ChartSeries::SetMuestraMarca(int index, bool show) {
  if (index == 0) {
    muestraMarcaMaximo_ = show;
  } else if (index == 1) {
    muestraMarcaMinimo_ = show;
  } else {
    return;
  }
  NotifyNewPoint();
}

// With 5 points, a pointIndex of 5 or -1 is dropped and nothing is notified.
void ChartSeries::SetPuntoMarca(int index, int pointIndex) {
  if (pointIndex < 0 || pointIndex >= cantidadPuntos_) return;
  if (index == 0) {
    puntoMarcaMaximo_ = pointIndex;
  } else if (index == 1) {
    puntoMarcaMinimo_ = pointIndex;
  } else {
    return;
  }
  NotifyNewPoint();
}

// An unknown index changes nothing but still sends OnChange.
void ChartSeries::SetHabilitacion(int index, bool value) {
  switch (index) {
    case 0:
      habilitaRotulo_ = value;
      break;
    case 1:
      rotuloADerecha_ = value;
      break;
    case 2:
      habilitaTitulo_ = value;
      break;
    case 3:
      habilitada_ = value;
      break;
    case 4:
      unirPuntos_ = value;
      break;
    case 5:
      marcarPuntos_ = value;
      break;
    default:
      break;
  }
  NotifyChange();
}

void ChartSeries::SetTitulo(const QString& titulo) {
  titulo_ = titulo;
  NotifyChange();
}

// A radius outside 2..19 is ignored, yet OnChange is still sent.
void ChartSeries::SetRadioMarca(int radius) {
  if (radius >= 2 && radius <= 19) radioMarca_ = radius;
  NotifyChange();
}

// Setting the same opacity again returns early, so nothing is reset or notified.
void ChartSeries::SetOpacidad(double opacity) {
  if (opacity == opacidad_) return;
  opacidad_ = opacity;
  ResetDrawing(true);
  NotifyChange();
}

void ChartSeries::SetFormat(TFloatFormat format) {
  format_ = format;
  NotifyChange();
}

void ChartSeries::SetPrecision(int precision) {
  precision_ = precision;
  NotifyChange();
}

void ChartSeries::SetDigits(int digits) {
  digits_ = digits;
  NotifyChange();
}

void ChartSeries::AssignTools(const ChartSeries& source) {
  pen_.Assign(&source.pen_);
  penMarca_.Assign(&source.penMarca_);
  brushMarca_.Assign(&source.brushMarca_);
}

// The drawn count is set to 0 so the copy redraws from its first point. The handlers are copied
// too, so the copy notifies the same chart as the source.
void ChartSeries::AssignSettings(const ChartSeries& source) {
  titulo_ = source.titulo_;
  cantidadPuntosDibujados_ = 0;
  ejeYOrigen_ = source.ejeYOrigen_;
  ejeYFin_ = source.ejeYFin_;
  estabaAdentro_ = source.estabaAdentro_;
  estoyAdentro_ = source.estoyAdentro_;
  muestraMarcaMaximo_ = source.muestraMarcaMaximo_;
  muestraMarcaMinimo_ = source.muestraMarcaMinimo_;
  puntoMarcaMaximo_ = source.puntoMarcaMaximo_;
  puntoMarcaMinimo_ = source.puntoMarcaMinimo_;
  habilitaRotulo_ = source.habilitaRotulo_;
  rotuloADerecha_ = source.rotuloADerecha_;
  habilitaTitulo_ = source.habilitaTitulo_;
  habilitada_ = source.habilitada_;
  OnChange = source.OnChange;
  OnNewPoint = source.OnNewPoint;
  unirPuntos_ = source.unirPuntos_;
  marcarPuntos_ = source.marcarPuntos_;
}

#include "diagnosis/StripChart.h"

#include <algorithm>

namespace {

ChartTraits StripChartTraits() {
  ChartTraits traits;
  traits.tps = false;
  traits.endInside = true;
  traits.canvasMarksWhollyInside = true;
  traits.seriesActWhileLocked = false;
  return traits;
}

}  // namespace

StripSeries::StripSeries(int capacity) : ring_(std::size_t(std::max(capacity, 1))) {}

TPunto StripSeries::HeldSample(int index) const {
  if (index < 0 || index >= held_) return {};
  return ring_[std::size_t((first_ + index) % int(ring_.size()))];
}

TPunto StripSeries::LeerPunto(int index) const {
  if (index < 0 || index >= CantidadPuntos()) return {};
  return HeldSample(viewStart_ + index);
}

void StripSeries::AgregarPunto(TPunto punto) {
  const int capacity = int(ring_.size());
  if (held_ == capacity) {
    // The oldest sample goes; a view that began with it begins with its successor.
    first_ = (first_ + 1) % capacity;
    --held_;
    if (viewStart_ > 0) {
      --viewStart_;
    } else {
      SetCantidadPuntosDibujados(0);
    }
  }
  ring_[std::size_t((first_ + held_) % capacity)] = punto;
  ++held_;
  SetCantidadPuntos(held_ - viewStart_);
  NotifyNewPoint();
}

void StripSeries::LimpiarSerie() {
  first_ = 0;
  held_ = 0;
  viewStart_ = 0;
  ChartSeries::LimpiarSerie();
}

void StripSeries::ShowFrom(double origin) {
  // Sample times rise, so the samples before the origin are found by halving.
  int low = 0;
  int high = held_;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (HeldSample(middle).x < origin) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  viewStart_ = std::max(low - 1, 0);
  ResetDrawing(true);
  SetCantidadPuntos(held_ - viewStart_);
}

StripChart::StripChart(QWidget* owner) : OffscreenChart(owner, StripChartTraits()) {
  AddSeries(std::make_unique<StripSeries>(kHeldSamples));
  StripSeries& trace = Trace();
  trace.SetHabilitacion(3, true);  // Habilitada
  trace.SetHabilitacion(2, true);  // HabilitaTitulo
  Lock();
  SetEjeXDivisiones(kTimeDivisions);
  SetEjes(0, 0);
  SetEjes(1, kSpanSeconds);
  for (int flag : {0, 1, 2, 3}) SetHabilitado(flag, true);  // both axes and their titles
  SetTitulo(1, QStringLiteral("Time [s]"));
  Unlock();
}

StripSeries& StripChart::Trace() const {
  return *static_cast<StripSeries*>(SeriesAt(0));
}

void StripChart::Append(double time, double value) {
  // A new point drawn on its own would reach only the off-screen image, and once the axis slides
  // everything moves anyway: each sample asks for one repaint, which the window system joins up.
  StripSeries& trace = Trace();
  Lock();
  if (time > EjeXFin()) {
    SetEjes(1, time);
    SetEjes(0, time - kSpanSeconds);
  }
  trace.AgregarPunto({time, value});
  trace.ShowFrom(EjeXOrigen());
  Unlock();
}

void StripChart::Clear() {
  Lock();
  Trace().LimpiarSerie();
  SetEjes(0, 0);
  SetEjes(1, kSpanSeconds);
  Unlock();
}

void StripChart::SetYAxis(double origin, double span, int divisions) {
  Lock();
  // Each end is refused when it meets the other, so the one that moves away goes first.
  if (origin >= EjeYFin()) {
    SetEjes(3, origin + span);
    SetEjes(2, origin);
  } else {
    SetEjes(2, origin);
    SetEjes(3, origin + span);
  }
  SetEjeYDivisiones(divisions);
  Trace().SetEjeY(0, origin);
  Trace().SetEjeY(1, origin + span);
  Unlock();
}

void StripChart::SetTitles(const QString& title) {
  Lock();
  Trace().SetTitulo(title);
  SetTitulo(2, title);
  Unlock();
}

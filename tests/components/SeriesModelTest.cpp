// The series models: which setter sends which notification and what it resets, the borrowed point
// array and its capacity, copies between series, and the selection editing of TGPlotXYData.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/TGPlotXYData.h"
#include "components/TGSerie.h"

using namespace plat;

namespace {

// Records the notifications a series sends, by kind.
struct Listener {
  // Each notification appends "change" or "new" in arrival order, so a test compares the whole
  // sequence, including how many of each kind were sent.
  std::vector<std::string> log;
  // This replaces any handlers already on the series. With newPoint false, OnNewPoint is left as
  // it was, so a test can see where a new point is reported when only OnChange is set.
  void Attach(ChartSeries& series, bool newPoint = true) {
    series.OnChange = [this](TObject*) { log.push_back("change"); };
    if (newPoint) series.OnNewPoint = [this](TObject*) { log.push_back("new"); };
  }
};

// A series with 7 points of which 5 are drawn, the last one inside.
struct DrawnSeries {
  // The capacity is 10 and 7 slots are filled, which leaves room for the AgregarPunto case. The
  // array is declared before series, so it is built first and destroyed after the series that
  // borrows it.
  TPunto points[10];
  TGSerie series;
  Listener listener;
  // Attach comes last so that the setup calls send nothing into the log the cases inspect.
  DrawnSeries() {
    series.SetPuntos(points);
    for (int i = 0; i < 7; ++i) series.AgregarPunto({double(i), double(i)});
    // The drawn count of 5 and both inside flags set to true make a reset visible: it shows as 0
    // drawn and false.
    series.SetCantidadPuntosDibujados(5);
    series.SetEstabaAdentro(true);
    series.SetEstoyAdentro(true);
    listener.Attach(series);
  }
};

}  // namespace

TEST(SeriesModel, NewSeriesDefaults) {
  TGSerie s;
  EXPECT_FALSE(s.Habilitada());
  EXPECT_TRUE(s.UnirPuntos());
  EXPECT_FALSE(s.MarcarPuntos());
  EXPECT_EQ(s.RadioMarca(), 5);
  EXPECT_EQ(s.Opacidad(), 1.0);
  EXPECT_EQ(s.EjeYOrigen(), 0.0);
  EXPECT_EQ(s.EjeYFin(), 10.0);
  EXPECT_EQ(s.Digits(), 4);
  EXPECT_EQ(s.Precision(), 5);
  EXPECT_EQ(s.Format(), ffGeneral);
  // With no array attached, Puntos() is empty and the count is 0.
  EXPECT_TRUE(s.Puntos().empty());
  EXPECT_EQ(s.CantidadPuntos(), 0);
}

// Each case gets a fresh DrawnSeries, so one setter's reset cannot leak into the next case. Per
// the table, SetPen, SetEjeY 0 and 1, SetPuntos, a new opacity and LimpiarSerie clear both the
// drawn count and the inside flags. The mark pen and brush clear only the drawn count. Index 2 of
// SetEjeY is ignored.
TEST(SeriesModel, EachSetterSendsItsNotificationAndResetsWhatItShould) {
  struct Case {
    const char* name;
    std::function<void(TGSerie&)> act;
    // This is the expected log, in order; it is empty when nothing should be sent.
    std::vector<std::string> sent;
    int drawnAfter;
    // One flag covers both EstabaAdentro and EstoyAdentro, which the loop checks together.
    bool insideAfter;
  };
  TPen pen;
  pen.SetColor(clRed);
  TBrush brush;
  TPunto other[3];
  // The mark setters report through "new": SetMuestraMarca 0 and SetPuntoMarca 0 with 6, the last
  // of 7 points, send it. Index 5, index 2, point 7 (equal to the count) and point -1 send
  // nothing. An opacity equal to the current 1.0 sends nothing. Radius 19 and 20 both send a
  // change.
  const Case cases[] = {
      {"SetPen", [&](TGSerie& s) { s.SetPen(pen); }, {"change"}, 0, false},
      {"SetEjeY 0", [](TGSerie& s) { s.SetEjeY(0, -1); }, {"change"}, 0, false},
      {"SetEjeY 1", [](TGSerie& s) { s.SetEjeY(1, 20); }, {"change"}, 0, false},
      {"SetEjeY 2", [](TGSerie& s) { s.SetEjeY(2, 20); }, {}, 5, true},
      {"SetPuntos", [&](TGSerie& s) { s.SetPuntos(other); }, {"change"}, 0, false},
      {"SetPenMarca", [&](TGSerie& s) { s.SetPenMarca(pen); }, {"change"}, 0, true},
      {"SetBrushMarca", [&](TGSerie& s) { s.SetBrushMarca(brush); }, {"change"}, 0, true},
      {"SetMuestraMarca 0", [](TGSerie& s) { s.SetMuestraMarca(0, true); }, {"new"}, 5, true},
      {"SetMuestraMarca 5", [](TGSerie& s) { s.SetMuestraMarca(5, true); }, {}, 5, true},
      {"SetPuntoMarca 0, last", [](TGSerie& s) { s.SetPuntoMarca(0, 6); }, {"new"}, 5, true},
      {"SetPuntoMarca 1, count", [](TGSerie& s) { s.SetPuntoMarca(1, 7); }, {}, 5, true},
      {"SetPuntoMarca 0, -1", [](TGSerie& s) { s.SetPuntoMarca(0, -1); }, {}, 5, true},
      {"SetPuntoMarca 2", [](TGSerie& s) { s.SetPuntoMarca(2, 3); }, {}, 5, true},
      {"SetHabilitacion 3", [](TGSerie& s) { s.SetHabilitacion(3, true); }, {"change"}, 5, true},
      {"SetHabilitacion 6", [](TGSerie& s) { s.SetHabilitacion(6, true); }, {"change"}, 5, true},
      {"SetTitulo", [](TGSerie& s) { s.SetTitulo("rpm"); }, {"change"}, 5, true},
      {"SetRadioMarca 19", [](TGSerie& s) { s.SetRadioMarca(19); }, {"change"}, 5, true},
      {"SetRadioMarca 20", [](TGSerie& s) { s.SetRadioMarca(20); }, {"change"}, 5, true},
      {"SetOpacidad 0.5", [](TGSerie& s) { s.SetOpacidad(0.5); }, {"change"}, 0, false},
      {"SetOpacidad same", [](TGSerie& s) { s.SetOpacidad(1.0); }, {}, 5, true},
      {"SetFormat", [](TGSerie& s) { s.SetFormat(ffFixed); }, {"change"}, 5, true},
      {"SetPrecision", [](TGSerie& s) { s.SetPrecision(40); }, {"change"}, 5, true},
      {"SetDigits", [](TGSerie& s) { s.SetDigits(-3); }, {"change"}, 5, true},
      {"LimpiarSerie", [](TGSerie& s) { s.LimpiarSerie(); }, {"change"}, 0, false},
      {"AgregarPunto",
       [](TGSerie& s) {
         // The fixture's array holds 10 and the series has 7, so this eighth point fits and sends
         // "new" while the drawn count stays at 5.
         s.AgregarPunto({7, 7});
       },
       {"new"},
       5,
       true},
  };
  for (const Case& c : cases) {
    DrawnSeries fixture;
    c.act(fixture.series);
    // The case name is streamed so that a failing expectation names its setter.
    EXPECT_EQ(fixture.listener.log, c.sent) << c.name;
    EXPECT_EQ(fixture.series.CantidadPuntosDibujados(), c.drawnAfter) << c.name;
    EXPECT_EQ(fixture.series.EstabaAdentro(), c.insideAfter) << c.name;
    EXPECT_EQ(fixture.series.EstoyAdentro(), c.insideAfter) << c.name;
  }

  DrawnSeries radius;
  // A radius of 1 is refused and the default 5 stays, while 19 is taken.
  radius.series.SetRadioMarca(1);
  EXPECT_EQ(radius.series.RadioMarca(), 5);
  radius.series.SetRadioMarca(19);
  EXPECT_EQ(radius.series.RadioMarca(), 19);

  // Index 0 of the mark setters reads back through the Maximo accessors and index 1 through the
  // Minimo ones.
  DrawnSeries marks;
  marks.series.SetMuestraMarca(0, true);
  marks.series.SetMuestraMarca(1, true);
  marks.series.SetPuntoMarca(0, 6);
  marks.series.SetPuntoMarca(1, 2);
  // LimpiarSerie turns both marks off but keeps the marked point indexes 6 and 2.
  marks.series.LimpiarSerie();
  EXPECT_FALSE(marks.series.MuestraMarcaMaximo());
  EXPECT_FALSE(marks.series.MuestraMarcaMinimo());
  EXPECT_EQ(marks.series.PuntoMarcaMaximo(), 6);
  EXPECT_EQ(marks.series.PuntoMarcaMinimo(), 2);
  marks.series.SetPuntoMarca(0, 0);  // an empty series takes no point index
  EXPECT_EQ(marks.series.PuntoMarcaMaximo(), 6);
}

// Without an OnNewPoint handler, each added point is reported through OnChange. The handlers get
// only the sender, so the points are read back with LeerPunto.
TEST(SeriesModel, NewPointFallsBackToOnChangeAndNeverPassesTheArray) {
  TPunto points[2];
  TGSerie s;
  Listener changeOnly;
  changeOnly.Attach(s, /*newPoint=*/false);
  s.AgregarPunto({1, 1});  // no array yet: ignored
  EXPECT_TRUE(changeOnly.log.empty());
  EXPECT_EQ(s.CantidadPuntos(), 0);

  // SetPuntos itself sends a change, so the log is cleared to count only the additions.
  s.SetPuntos(points);
  changeOnly.log.clear();
  s.AgregarPunto({1, 2});
  s.AgregarPunto({3, 4});
  s.AgregarPunto({5, 6});  // beyond the capacity of 2: ignored, nothing sent
  // The two stored points give two "change" entries, and the refused third gives none.
  EXPECT_EQ(changeOnly.log, (std::vector<std::string>{"change", "change"}));
  EXPECT_EQ(s.CantidadPuntos(), 2);
  EXPECT_EQ(s.LeerPunto(1), (TPunto{3, 4}));
  // Index 2, equal to the count, and index -1 both read as a default TPunto instead of reaching
  // outside the array.
  EXPECT_EQ(s.LeerPunto(2), TPunto{});
  EXPECT_EQ(s.LeerPunto(-1), TPunto{});

  s.OnChange = nullptr;
  s.LimpiarSerie();
  s.AgregarPunto({9, 9});                // neither handler: nothing to call
  EXPECT_EQ(points[0], (TPunto{9, 9}));  // written in place, into the caller's array

  // Attaching a smaller array keeps the count within it.
  TPunto one[1];
  s.SetPuntos(points);
  s.AgregarPunto({8, 8});
  // Attaching the one-element array cuts the point count to 1, whatever it was before.
  s.SetPuntos(one);
  EXPECT_EQ(s.CantidadPuntos(), 1);
  // The drawn count is capped by the point count: 5 is asked for and 1 is kept.
  s.SetCantidadPuntosDibujados(5);
  EXPECT_EQ(s.CantidadPuntosDibujados(), 1);
}

// Assign carries over the array pointer, count, title, enable flag, axis range, pen and handlers.
// The target keeps its own radius 5, opacity 1.0 and precision 5.
TEST(SeriesModel, AssignSharesTheArrayAndKeepsTheTargetsOwnLook) {
  TPunto points[16];
  TGSerie source;
  source.SetPuntos(points);
  source.AgregarPunto({1, 2});
  source.AgregarPunto({3, 4});
  source.SetRadioMarca(9);
  source.SetOpacidad(0.5);
  source.SetPrecision(8);
  source.SetTitulo("MAP");
  source.SetHabilitacion(3, true);
  source.SetEjeY(1, 250);
  // Pen() gives access to the source's pen, and the red set here is what Assign carries over.
  source.Pen().SetColor(clRed);
  int sourceHandlerCalls = 0;
  // This is set last so that the setup calls above do not count.
  source.OnChange = [&](TObject*) { ++sourceHandlerCalls; };

  TGSerie target;
  Listener targetListener;
  targetListener.Attach(target);
  target.Assign(&source);
  // Both changes reach the target's own listener and none reaches the source's handler, so they
  // are sent before the handlers are copied over.
  EXPECT_EQ(targetListener.log, (std::vector<std::string>{"change", "change"}));
  EXPECT_EQ(sourceHandlerCalls, 0);
  // The target points into the same stack array, which stays owned by this test.
  EXPECT_EQ(target.Puntos().data(), points);
  EXPECT_EQ(target.CantidadPuntos(), 2);
  EXPECT_EQ(target.Titulo(), "MAP");
  EXPECT_TRUE(target.Habilitada());
  EXPECT_EQ(target.EjeYFin(), 250.0);
  EXPECT_EQ(target.Pen().Color(), clRed);
  EXPECT_EQ(target.RadioMarca(), 5);
  EXPECT_EQ(target.Opacidad(), 1.0);
  EXPECT_EQ(target.Precision(), 5);
  // The handlers came along: the target now notifies the source's owner.
  target.SetTitulo("x");
  EXPECT_EQ(sourceHandlerCalls, 1);

  TGPlotXYData notASerie;
  Listener untouched;
  TGSerie other;
  untouched.Attach(other);
  // A TGPlotXYData source is not taken: the TGSerie is left as it was and sends nothing.
  other.Assign(&notASerie);
  EXPECT_TRUE(untouched.log.empty());
}

// TGPlotXYData keeps its own points, with no SetPuntos call, and a selection flag per point.
// Indexes outside 0..count-1 read as unselected, and selection calls send nothing.
TEST(PlotXYData, SelectionIsBoundedAndSilent) {
  TGPlotXYData d;
  Listener listener;
  for (int i = 0; i < 3; ++i) d.AgregarPunto({double(i), 0});
  // Attaching after the points are added leaves only the selection calls to be logged.
  listener.Attach(d);
  for (int i : {-1, 0, 1, 2, 3}) EXPECT_FALSE(d.IsSelected(i)) << i;
  // Index 3 equals the count and -1 is negative, so both are ignored. The check of index 3 after
  // SelectAll confirms no fourth flag was set.
  d.Select(3);
  d.Select(-1);
  d.SelectAll();
  EXPECT_TRUE(d.IsSelected(2));
  EXPECT_FALSE(d.IsSelected(3));
  // UnSelect and SelectPoint with false both clear a flag.
  d.UnSelect(1);
  d.SelectPoint(0, false);
  EXPECT_FALSE(d.IsSelected(0));
  EXPECT_FALSE(d.IsSelected(1));
  EXPECT_TRUE(listener.log.empty());

  d.SelectAll();
  d.AgregarPunto({3, 0});
  EXPECT_FALSE(d.IsSelected(3));  // a point enters unselected
  // LimpiarSerie empties both the points and their selection.
  d.LimpiarSerie();
  EXPECT_FALSE(d.IsSelected(0));
  EXPECT_EQ(d.CantidadPuntos(), 0);
}

TEST(PlotXYData, EditsTheSelectedPoints) {
  TGPlotXYData d;
  // The points sit at x = 0, 7, 14, 21 and 28 with these y values.
  const double ys[] = {10, 50, 50, 50, 20};
  for (int i = 0; i < 5; ++i) d.AgregarPunto({i * 7.0, ys[i]});
  Listener listener;
  listener.Attach(d);

  // With nothing selected, the mean is a default TPunto.
  EXPECT_EQ(d.SelectedMean(), TPunto{});
  d.Select(4);
  d.SelectedInterpolate();  // one point is not enough
  EXPECT_TRUE(listener.log.empty());
  EXPECT_EQ(d.LeerPunto(3).y, 50);

  d.Select(0);
  // Indexes 0 and 4 are selected, so every y between them, selected or not, is put on the line
  // from 10 to 20: 2.5 per step, giving 12.5 at index 1 and 15 at index 2. The whole edit sends
  // one change.
  d.SelectedInterpolate();
  EXPECT_EQ(listener.log, std::vector<std::string>{"change"});
  const double expected[] = {10, 12.5, 15, 17.5, 20};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(d.LeerPunto(i).y, expected[i]) << i;
  EXPECT_EQ(d.LeerPunto(2).x, 14);  // x untouched

  // The mean of points 0 and 4 is ((0+28)/2, (10+20)/2) = (14, 15).
  EXPECT_EQ(d.SelectedMean(), (TPunto{14, 15}));
  listener.log.clear();
  d.UnSelectAll();
  // With nothing selected, the offset changes nothing and sends nothing.
  d.SelectedAdjustOffset(2.5);
  EXPECT_TRUE(listener.log.empty());
  d.Select(1);
  d.Select(3);
  // The drawn count is set here so the check below shows the edit keeps it.
  d.SetCantidadPuntosDibujados(5);
  // Only selected points 1 and 3 move: 12.5 becomes 15 and 17.5 becomes 20, while point 2 stays at
  // 15. One change is sent for the edit.
  d.SelectedAdjustOffset(2.5);
  EXPECT_EQ(listener.log, std::vector<std::string>{"change"});
  EXPECT_DOUBLE_EQ(d.LeerPunto(1).y, 15);
  EXPECT_DOUBLE_EQ(d.LeerPunto(3).y, 20);
  EXPECT_DOUBLE_EQ(d.LeerPunto(2).y, 15);
  EXPECT_EQ(d.CantidadPuntosDibujados(), 5);
}

// Assign copies the points and selection into the copy's own storage, sends one change, and leaves
// BitsMode false even though the source has it on.
TEST(PlotXYData, AssignCopiesIndependentlyWithOneChange) {
  TGPlotXYData source;
  for (int i = 0; i < 4; ++i) source.AgregarPunto({double(i), double(i * i)});
  source.Select(2);
  source.SetBitsMode(true);
  TGPlotXYData copy;
  Listener listener;
  listener.Attach(copy);
  copy.Assign(&source);
  EXPECT_EQ(listener.log, std::vector<std::string>{"change"});
  EXPECT_EQ(copy.CantidadPuntos(), 4);
  EXPECT_TRUE(copy.IsSelected(2));
  EXPECT_FALSE(copy.BitsMode());

  // Clearing and refilling the source afterwards does not reach the copy.
  source.LimpiarSerie();
  source.AgregarPunto({100, 100});
  EXPECT_EQ(copy.CantidadPuntos(), 4);
  EXPECT_EQ(copy.LeerPunto(3), (TPunto{3, 9}));

  listener.log.clear();
  copy.OnChange = [&](TObject*) { listener.log.push_back("change"); };
  // The copy is already false, so setting false sends nothing; switching to true sends one change.
  copy.SetBitsMode(false);
  EXPECT_TRUE(listener.log.empty());
  copy.SetBitsMode(true);
  EXPECT_EQ(listener.log, std::vector<std::string>{"change"});
}

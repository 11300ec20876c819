/*
 * Draws two strip charts, each fed by one live word of the link, chosen per chart from
 * scope::ChannelTable in a combo box. On each Timer1 tick while the link state is on line,
 * Timer1Timer samples both charts: the word is scaled and appended at that chart's own sample
 * time, and the value is shown in the box beside it. Choosing a channel on either list resets both
 * charts, so their time axes stay aligned. Pause only stops sampling; the timer keeps running. Off
 * line, the value boxes are blanked once and the traces are kept.
 */
#include "diagnosis/TFOsciloscopio.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "components/ControlNames.h"
#include "components/SkinColours.h"
#include "components/spSkinGEdit.h"
#include "diagnosis/StripChart.h"
#include "platform/qt/Translation.h"

// Set by the constructor to the window it builds.
TFOsciloscopio* FOsciloscopio = nullptr;

namespace {

// Before any channel is chosen a chart shows these axes.
constexpr double kDesignYSpan = 30;
constexpr int kDesignYDivisions = 3;  // a label every 10
constexpr const char* kDesignYTitle = N_("Injection T. 1 [ms]");
constexpr const char* kDesignTraceTitle = N_("Petrol Injection Time 1");
constexpr const char* kTimeTitle = N_("Time [s]");
constexpr const char* kNoGraph = N_("No Graph");

// Gives a chart the skin's colours: the button shadow for the grid, the button face for the
// background, and the button text for the trace and all three fonts. The trace is drawn 2 pixels
// wide.
void ApplySkin(StripChart& chart) {
  const SkinColours skin = CurrentSkinColours();
  const plat::TColor text = plat::ColorFromQColor(skin.btnText);
  chart.PenGrilla().SetColor(plat::ColorFromQColor(skin.btnShadow));
  chart.SetColor(plat::ColorFromQColor(skin.btnFace));
  chart.Trace().Pen().SetColor(text);
  chart.Trace().Pen().SetWidth(2);
  chart.EjeXFont().SetColor(text);
  chart.EjeYFont().SetColor(text);
  chart.TituloFont().SetColor(text);
}

}  // namespace

TFOsciloscopio::TFOsciloscopio(QWidget* parent)
    : ReadoutWindow("FOsciloscopio", N_("Oscilloscope"), true, parent) {
  FOsciloscopio = this;
  auto* layout = new QVBoxLayout(this);
  // Pointers to the members, so one loop can build both charts and fill Plot1/Plot2,
  // GEPlot1/GEPlot2 and CBGrafico1/CBGrafico2 in turn.
  std::array<StripChart**, 2> plots{&Plot1, &Plot2};
  std::array<TspSkinGEdit**, 2> boxes{&GEPlot1, &GEPlot2};
  std::array<QComboBox**, 2> lists{&CBGrafico1, &CBGrafico2};
  for (int chart = 0; chart < 2; ++chart) {
    // "1" or "2", used in object names such as "Plot1" and "CBGrafico2".
    const QByteArray number = QByteArray::number(chart + 1);
    auto* plot = new StripChart(this);
    plot->setObjectName("Plot" + number);
    plot->setMinimumSize(560, 200);
    ApplySkin(*plot);
    auto* box = NewReadout(this, ("GEPlot" + number).constData());
    QFont font = box->font();
    font.setPointSize(12);
    box->setFont(font);
    box->SetText(QString());
    auto* list = new QComboBox(this);
    list->setObjectName("CBGrafico" + number);
    list->setMinimumWidth(200);
    // The channel names are data: never translated.
    plat::ExcludeFromTranslation(list);
    // Neither has a caption: each is the upper or the lower chart's.
    static constexpr const char* kListNames[2] = {N_("Chart 1 channel"), N_("Chart 2 channel")};
    static constexpr const char* kValueNames[2] = {N_("Chart 1 value"), N_("Chart 2 value")};
    NameCaptionless(list, kListNames[chart]);
    NameCaptionless(box, kValueNames[chart]);
    *plots[std::size_t(chart)] = plot;
    *boxes[std::size_t(chart)] = box;
    *lists[std::size_t(chart)] = list;

    auto* row = new QHBoxLayout;
    row->addWidget(plot, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(list);
    side->addWidget(box);
    side->addStretch();
    row->addLayout(side);
    layout->addLayout(row);
  }
  SBPlotReset = new QPushButton(N_("Restart"), this);
  SBPlotReset->setObjectName("SBPlotReset");
  SBPausa = new QPushButton(N_("Pause"), this);
  SBPausa->setObjectName("SBPausa");
  SBPlay = new QPushButton(N_("Continue"), this);
  SBPlay->setObjectName("SBPlay");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {SBPlotReset, SBPausa, SBPlay}) buttons->addWidget(button);
  layout->addLayout(buttons);

  connect(CBGrafico1, &QComboBox::activated, this, &TFOsciloscopio::CBGrafico1Change);
  connect(CBGrafico2, &QComboBox::activated, this, &TFOsciloscopio::CBGrafico2Change);
  connect(SBPlotReset, &QPushButton::clicked, this, &TFOsciloscopio::SBPlotResetClick);
  connect(SBPausa, &QPushButton::clicked, this, &TFOsciloscopio::SBPausaClick);
  connect(SBPlay, &QPushButton::clicked, this, &TFOsciloscopio::SBPlayClick);
  connect(Timer1, &QTimer::timeout, this, &TFOsciloscopio::Timer1Timer);

  // The design axes run from 0 to 30. ShowAxes replaces them once a channel is chosen.
  for (StripChart* plot : {Plot1, Plot2}) plot->SetYAxis(0, kDesignYSpan, kDesignYDivisions);
  FormCreate();
  // channelChosen_ is still all false here, so both charts get the design titles.
  RetranslateCharts();
  FillChannelCombos();
}

void TFOsciloscopio::FillChannelCombos() {
  for (QComboBox* list : {CBGrafico1, CBGrafico2}) {
    list->clear();
    for (const scope::ChannelRow& row : scope::ChannelTable) list->addItem(QString::fromUtf8(row.name));
    // An index of -1 leaves the list with no selection, so the placeholder text shows.
    list->setCurrentIndex(-1);
  }
  // Until a channel is chosen, SamplePlot reads row 0 of the table for both charts.
  ChannelRow = {0, 0};
  Running = true;
  SBPausa->setEnabled(true);
  SBPlay->setEnabled(false);
}

void TFOsciloscopio::RetranslateCharts() {
  // Only the second list gets the "No Graph" placeholder.
  CBGrafico2->setPlaceholderText(plat::Translate(kNoGraph));
  for (int chart = 0; chart < 2; ++chart) {
    StripChart* plot = chart == 0 ? Plot1 : Plot2;
    plot->SetTitulo(1, plat::Translate(kTimeTitle));
    // A chart with a chosen channel keeps the title ShowAxes gave it from the channel name. Only
    // the time-axis title is translated again.
    if (channelChosen_[std::size_t(chart)]) continue;
    plot->Trace().SetTitulo(plat::Translate(kDesignTraceTitle));
    plot->SetTitulo(2, plat::Translate(kDesignYTitle));
  }
}

void TFOsciloscopio::FormActivate() {
  // QTimer::start restarts a running timer, so it is called only when the timer is stopped, to
  // keep the current tick spacing.
  if (!Timer1->isActive()) Timer1->start();
}

// While hidden the window sees no drop: the last values may belong to an ECU that has gone, so the
// value boxes show nothing until the first tick on line. The traces, a recording on their own time
// axis, stay.
void TFOsciloscopio::FormShow() {
  GEPlot1->SetText(QString());
  GEPlot2->SetText(QString());
  ChartsLive = false;
  // Unlike FormActivate, this restarts the timer even when it is running.
  Timer1->start();
}

void TFOsciloscopio::CBGrafico1Change() {
  ChannelChange(0);
}

void TFOsciloscopio::CBGrafico2Change() {
  ChannelChange(1);
}

// Example: picking row 4 on chart 2 clears both traces and boxes, sets ChannelRow[1] to 4 and puts
// row 4's axes on chart 2. An out-of-range index still clears both charts but keeps the old row.
void TFOsciloscopio::ChannelChange(int chart) {
  // Both charts start again together, so that their traces stay aligned.
  ResetPlot1();
  ResetPlot2();
  const QComboBox* list = chart == 0 ? CBGrafico1 : CBGrafico2;
  const int row = list->currentIndex();
  if (row < 0 || row >= int(scope::ChannelTable.size())) return;
  ChannelRow[std::size_t(chart)] = row;
  channelChosen_[std::size_t(chart)] = true;
  ShowAxes(chart);
}

void TFOsciloscopio::ShowAxes(int chart) {
  const scope::ChannelRow& row = scope::ChannelTable[std::size_t(ChannelRow[std::size_t(chart)])];
  StripChart* plot = chart == 0 ? Plot1 : Plot2;
  plot->SetTitles(QString::fromUtf8(row.name));
  // SetYAxis takes the minimum and the span: for yMin -10 and yMax 30 the axis starts at -10 and
  // spans 40.
  plot->SetYAxis(row.yMin, row.yMax - row.yMin, scope::YDivisions(row));
}

void TFOsciloscopio::ResetPlot1() {
  ResetPlot(0);
}

void TFOsciloscopio::ResetPlot2() {
  ResetPlot(1);
}

void TFOsciloscopio::ResetPlot(int chart) {
  // Time starts again from 0, so the next sample is appended one timer interval after 0.
  PlotTime[std::size_t(chart)] = 0;
  (chart == 0 ? Plot1 : Plot2)->Clear();
  (chart == 0 ? GEPlot1 : GEPlot2)->SetText(QString());
}

void TFOsciloscopio::SBPlotResetClick() {
  ResetPlot1();
  ResetPlot2();
}

void TFOsciloscopio::SBPausaClick() {
  Running = false;
  SBPausa->setEnabled(false);
  SBPlay->setEnabled(true);
}

void TFOsciloscopio::SBPlayClick() {
  Running = true;
  SBPausa->setEnabled(true);
  SBPlay->setEnabled(false);
}

void TFOsciloscopio::Timer1Timer() {
  const int state = WindowLink().GetLinkState(0);
  // States below on line blank the boxes only once, and ChartsLive keeps later ticks from setting
  // them again. States above on line change nothing and sample nothing.
  if (state < kLinkStateOnLine) {
    if (ChartsLive) {
      GEPlot1->SetText(QString());
      GEPlot2->SetText(QString());
      ChartsLive = false;
    }
  } else if (state == kLinkStateOnLine) {
    ChartsLive = true;
    SamplePlot1();
    SamplePlot2();
  }
}

void TFOsciloscopio::SamplePlot1() {
  SamplePlot(0);
}

void TFOsciloscopio::SamplePlot2() {
  SamplePlot(1);
}

void TFOsciloscopio::SamplePlot(int chart) {
  const scope::ChannelRow& row = scope::ChannelTable[std::size_t(ChannelRow[std::size_t(chart)])];
  // While paused, or for a row whose variable lies outside 0..kHighestVariable, nothing is
  // appended and the chart's time does not advance.
  if (!Running || row.variable < 0 || row.variable > scope::kHighestVariable) return;
  const std::int16_t word = WindowLink().GetVidWord(row.variable);
  // The word is signed: with a scale of 0.01, a word of 250 gives 2.5 and -250 gives -2.5.
  const double value = word * row.scale;
  double& time = PlotTime[std::size_t(chart)];
  // Time grows by the timer interval in seconds, 0.05 for 50 ms, per appended sample. Skipped
  // ticks therefore leave no gap on the axis.
  time += Timer1->interval() * 0.001;
  (chart == 0 ? Plot1 : Plot2)->Append(time, value);
  (chart == 0 ? GEPlot1 : GEPlot2)->SetVariable(value);
}

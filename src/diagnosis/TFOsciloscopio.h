#pragma once
// The oscilloscope: two live values of ECU unit 1 as strip charts, one above the other. For each
// chart the user picks a channel; every 50 ms while the ECU is on line one sample of each is
// appended and shown beside it. Recording can be paused, continued and restarted; the time axis is
// sample time, so pauses and off-line periods leave no gap, and the two traces always start
// together.

#include <array>

#include "diagnosis/OscilloscopeChannels.h"
#include "diagnosis/ReadoutWindow.h"

class QComboBox;
class QPushButton;
class StripChart;
class TspSkinGEdit;

class TFOsciloscopio : public ReadoutWindow {
  Q_OBJECT

 public:
  explicit TFOsciloscopio(QWidget* parent = nullptr);

  void FormActivate() override;
  void FormShow() override;
  void FillChannelCombos();
  void CBGrafico1Change();
  void CBGrafico2Change();
  void ResetPlot1();
  void ResetPlot2();
  void SBPlotResetClick();
  void SBPausaClick();
  void SBPlayClick();
  void Timer1Timer();
  void SamplePlot1();
  void SamplePlot2();
  // The texts the language switch cannot reach by itself: the chart titles and the lists' empty text.
  void RetranslateCharts();

  StripChart* Plot1;
  StripChart* Plot2;
  TspSkinGEdit* GEPlot1;
  TspSkinGEdit* GEPlot2;
  QComboBox* CBGrafico1;
  QComboBox* CBGrafico2;
  QPushButton* SBPlotReset;
  QPushButton* SBPausa;
  QPushButton* SBPlay;

  // Per chart: the chosen row of the channel table and the chart's time in seconds.
  std::array<int, 2> ChannelRow{};
  std::array<double, 2> PlotTime{};
  bool Running = true;
  // True while the value boxes show live values.
  bool ChartsLive = true;

 private:
  std::array<bool, 2> channelChosen_{};  // the design axes stay until then

  void ChannelChange(int chart);
  void ResetPlot(int chart);
  void SamplePlot(int chart);
  void ShowAxes(int chart);
};

extern TFOsciloscopio* FOsciloscopio;

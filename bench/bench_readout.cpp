// One read-out's new text and the repaint it causes, against a plain line edit given the same: a
// number that fits (what the dashboard shows), a number wider than the box, right-to-left text.
// Every iteration sets one of two texts in turn, so that each is a change.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <array>

#include "OffscreenBenchmarks.h"
#include "components/CachedPanelStyle.h"
#include "components/spSkinGEdit.h"

namespace {

const std::array<std::array<QString, 2>, 3> kTexts = {{
    {"12.50", "13.75"},
    {"1234567.25", "1234567.50"},
    {QString::fromUtf8("\u05E9\u05DC 12"), QString::fromUtf8("\u05E9\u05DC 13")},
}};

void ReadoutText(benchmark::State& state) {
  const bool readout = state.range(0) != 0;
  const auto& texts = kTexts[std::size_t(state.range(1))];
  QWidget window;
  window.resize(120, 60);
  QLineEdit* edit = nullptr;
  TspSkinGEdit* box = nullptr;
  if (readout) {
    box = new TspSkinGEdit(&window);
    box->SetLiveReadout(true);
    edit = box;
  } else {
    edit = new QLineEdit(&window);
  }
  edit->setGeometry(10, 10, 75, 28);
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  CachedPanelStyle::Apply(edit);
  window.show();
  QCoreApplication::processEvents();

  std::size_t next = 0;
  for (auto _ : state) {
    const QString& text = texts[next];
    next ^= 1;
    if (box)
      box->SetText(text);
    else
      edit->setText(text);
    edit->repaint();
    QCoreApplication::processEvents();  // what the paint left for later
  }
}
BENCHMARK(ReadoutText)
    ->ArgNames({"readout", "text"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}

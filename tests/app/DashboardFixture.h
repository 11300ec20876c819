#pragma once
// A dashboard on a bare window with a scripted link: tests set live words, run the main-timer
// services one tick at a time and read the controls.

#include <QAction>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "app/CanvasLock.h"
#include "app/Dashboard.h"
#include "components/ImageControl.h"
#include "session/EcuSession.h"
#include "session/LiveState.h"
#include "support/FakeMainWindow.h"

class FakeDashboardLink : public DashboardLink {
 public:
  std::array<std::int16_t, 73> vid{};
  std::array<std::int16_t, 73> secondVid{};
  std::array<std::int16_t, 129> vid2{};
  std::array<int, 4> linkState{2, 0, 0, 0};
  std::int32_t averagePetrol = 0;
  std::int32_t averageGas = 0;
  obd::Record obdRecord{};
  bool obdAvailable = true;
  mutable int obdReads = 0;
  std::vector<std::pair<int, EcuCommandFrame>> sent;

  int GetLinkState(int channel) const override {
    return channel >= 0 && channel < 4 ? linkState[std::size_t(channel)] : 0;
  }
  std::int16_t GetVidWord(int index) const override { return At(vid, index); }
  std::int16_t GetSecondVidWord(int index) const override { return At(secondVid, index); }
  std::int16_t GetVid2Word(int index) const override { return At(vid2, index); }
  std::int32_t GetAveragePetrolTime() const override { return averagePetrol; }
  std::int32_t GetAverageGasTime() const override { return averageGas; }
  bool GetObdStatus(std::span<std::uint8_t, obd::kRecordSize> record) const override {
    ++obdReads;
    if (!obdAvailable) return false;
    std::copy(obdRecord.begin(), obdRecord.end(), record.begin());
    return true;
  }
  void SendEcuFrame(int channel, const EcuCommandFrame& frame) override { sent.push_back({channel, frame}); }

  // Status word: fuel mode in bits 1-3, cylinders in bits 5-8.
  static std::int16_t Status(int fuelMode, int cylinders) {
    return std::int16_t((fuelMode << 1) | (cylinders << 5));
  }

 private:
  template <std::size_t N>
  static std::int16_t At(const std::array<std::int16_t, N>& words, int index) {
    return index >= 0 && std::size_t(index) < N ? words[std::size_t(index)] : 0;
  }
};

// The window parts a dashboard works with, and the dashboard on them.
struct DashboardRig {
  DashboardRig() {
    client.resize(908, 544);
    obdPanel = new QWidget(&client);
    obdPanel->setGeometry(620, 367, 280, 116);
    const auto picture = [](const char* name, QWidget* parent, bool visible) {
      auto* image = new ImageControl(name, QImage(8, 8, QImage::Format_RGB32), parent);
      image->setVisible(visible);
      return image;
    };
    host.client = &client;
    host.obdPanel = obdPanel;
    host.images[PanelImage::imFrenteApagado] = picture("imFrenteApagado", &client, true);
    const char* switchNames[] = {
        "imFrenteNafta",   "imFrenteNaftaReserva", "imFrenteNafta14", "imFrenteNafta24",
        "imFrenteNafta34", "imFrenteNafta44",      "imFrenteReserva", "imFrente14",
        "imFrente24",      "imFrente34",           "imFrente44"};
    for (std::size_t i = 0; i < host.switchPictures.size(); ++i)
      host.switchPictures[i] = picture(switchNames[i], &client, false);
    host.images[PanelImage::imLedGasVerde] = picture("imLedGasVerde", &client, false);
    host.images[PanelImage::imLedGasRojo] = picture("imLedGasRojo", &client, false);
    host.images[PanelImage::imLedGasRojoOff] = picture("imLedGasRojoOff", &client, true);
    host.images[PanelImage::imLedErrorRojo] = picture("imLedErrorRojo", &client, false);
    host.images[PanelImage::imLedErrorAmarillo] = picture("imLedErrorAmarillo", &client, false);
    host.images[PanelImage::imNoOBD2] = picture("imNoOBD2", obdPanel, true);
    host.images[PanelImage::imCAN] = picture("imCAN", obdPanel, false);
    host.images[PanelImage::imISO] = picture("imISO", obdPanel, false);
    host.images[PanelImage::imNoLA] = picture("imNoLA", obdPanel, true);
    host.images[PanelImage::imLA] = picture("imLA", obdPanel, false);
    host.images[PanelImage::imLC] = picture("imLC", obdPanel, false);
    host.images[PanelImage::imCHECK] = picture("imCHECK", obdPanel, false);
    host.images[PanelImage::imNOCHECK] = picture("imNOCHECK", obdPanel, true);
    host.menuEntries.MapadeCorreccin1 = new QAction("Modifie Correction &Map", &client);
    host.menuEntries.MotorenV1 = new QAction("Ajustes Motor en &V", &client);
    host.menuEntries.MTablasdeSustitucion1 = new QAction("Modificar Tablas de Sustitución", &client);
    host.MBAutocalibracion = new QWidget(&client);
    session.LinkStateSource = [this](int channel) { return link.GetLinkState(channel); };
    board = std::make_unique<Dashboard>(session, canvas, host);
    board->SetLink(&link);
  }

  // An on-line tick as the main timer runs it: the session takes the live words, the dashboard draws.
  void Tick() {
    CopyLiveWords(session, link);
    board->RefreshDashboard();
  }

  // A plain four-cylinder ECU on gas with firmware 0x379 on channel 0.
  void OneEcuOnGas() {
    link.vid[kVidFirmwareVersion] = 0x379;
    link.vid[kVidStatusWord] = FakeDashboardLink::Status(2, 4);
  }

  // Two ECUs on gas, with these cylinder counts, the second one on line and followed.
  void TwoEcusOnGas(int cylinders1, int cylinders2) {
    link.vid[kVidFirmwareVersion] = 0x379;
    link.vid[kVidStatusWord] = FakeDashboardLink::Status(2, cylinders1);
    link.secondVid[kVidStatusWord] = FakeDashboardLink::Status(2, cylinders2);
    link.linkState[1] = 2;
    session.CNF[kCnfOptions] = kCnfOptionSecondUnit;
  }

  // The switch picture shown (index of dash::SwitchPicture), -1 for the off picture, -2 for none.
  int ShownSwitchPicture() const {
    int shown = host.images[PanelImage::imFrenteApagado]->isHidden() ? -2 : -1;
    for (std::size_t i = 0; i < host.switchPictures.size(); ++i)
      if (!host.switchPictures[i]->isHidden()) {
        if (shown != -2) return 99;  // more than one
        shown = int(i);
      }
    return shown;
  }

  FakeMainWindow services;
  EcuSession session{services};
  CanvasLock canvas;
  FakeDashboardLink link;
  QWidget client;
  QWidget* obdPanel = nullptr;
  DashboardHost host;
  std::unique_ptr<Dashboard> board;
};

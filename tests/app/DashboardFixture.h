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
#include "support/FakeLink.h"
#include "support/FakeMainWindow.h"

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
    link.linkState[0] = 2;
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
    link.vid[kVidStatusWord] = FakeLink::Status(2, 4);
  }

  // Two ECUs on gas, with these cylinder counts, the second one on line and followed.
  void TwoEcusOnGas(int cylinders1, int cylinders2) {
    link.vid[kVidFirmwareVersion] = 0x379;
    link.vid[kVidStatusWord] = FakeLink::Status(2, cylinders1);
    link.secondVid[kVidStatusWord] = FakeLink::Status(2, cylinders2);
    link.linkState[1] = 2;
    session.WriteWord(ConfigBlock::Cnf, kCnfOptions, kCnfOptionSecondUnit);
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
  FakeLink link;
  QWidget client;
  QWidget* obdPanel = nullptr;
  DashboardHost host;
  std::unique_ptr<Dashboard> board;
};

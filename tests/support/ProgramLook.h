#pragma once
// The program's own style and palette for the life of an object, then the test's own back: pictures
// and colour checks as the program shows them, without changing the look of the tests that follow.

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include "app/ProgramPalette.h"

class ProgramLook {
 public:
  ProgramLook() : style_(QApplication::style()->name()), palette_(QApplication::palette()) {
    ApplyProgramPalette(*qApp);
  }
  ~ProgramLook() {
    if (QApplication::style()->name() != style_) QApplication::setStyle(style_);
    QApplication::setPalette(palette_);
  }
  ProgramLook(const ProgramLook&) = delete;
  ProgramLook& operator=(const ProgramLook&) = delete;

 private:
  QString style_;
  QPalette palette_;
};

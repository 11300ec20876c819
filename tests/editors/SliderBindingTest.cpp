/*
 * Checks that a slider bound to a configuration word shows only its bound part on load, without
 * marking the configuration. A move rewrites only that part, through the scale, and marks once.
 * Cancel puts back the word read at opening.
 */
#include <gtest/gtest.h>

#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "editors/ConfigPage.h"
#include "editors/PageFixture.h"

namespace {

// A page with two sliders: a signed byte in the high byte of CNF 77, and a whole word in steps of 25
// stored times 2.
class SliderProbe : public ConfigPage {
 public:
  SliderProbe() : ConfigPage("SliderProbe", "Slider probe", PageSettings{}) {
    auto* layout = new QVBoxLayout(this);
    QFormLayout* form = AddForm(layout);
    signedByte = AddSlider(form, "signedByte", "Signed byte", -40, 60);
    stepped = AddSlider(form, "stepped", "Stepped", 0, 1000, 25);
    AddOkCancel(layout);
    Bind(SliderBinding{
        .control = signedByte, .word = CnfBits(77, 0xFF00), .signedPart = true, .show = [this](int position) {
          shownSigned = position;
        }});
    Bind(SliderBinding{.control = stepped, .word = CnfWord(12), .scale = 2});
    FormCreate();
  }

  QSlider* signedByte = nullptr;
  QSlider* stepped = nullptr;
  int shownSigned = 0;
};

class SliderBindingTest : public PageFixture {
 protected:
  SliderProbe probe;
};

TEST_F(SliderBindingTest, LoadShowsThePartAndAMoveWritesOnlyItsPart) {
  session.WriteWord(ConfigBlock::Cnf, 77, static_cast<std::int16_t>(0xE2'05));  // -30 in the high byte
  session.WriteWord(ConfigBlock::Cnf, 12, 2 * 60);  // not on a step: shown as it is
  Open(probe);
  EXPECT_EQ(probe.signedByte->value(), -30);
  EXPECT_EQ(probe.shownSigned, -30);
  // Word 12 holds 120, and 120 divided by the scale of 2 gives position 60.
  EXPECT_EQ(probe.stepped->value(), 60);
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(session.WorkingCnf()[77], static_cast<std::int16_t>(0xE2'05));

  probe.signedByte->setValue(25);
  // 25 becomes 0x19 in the high byte, while the low byte 0x05 stays as loaded.
  EXPECT_EQ(session.WorkingCnf()[77], 0x19'05);
  EXPECT_EQ(probe.shownSigned, 25);
  EXPECT_EQ(marks, 1);

  probe.signedByte->setValue(-5);
  // A negative position is stored as its two's-complement byte: -5 gives 0xFB.
  EXPECT_EQ(static_cast<std::uint16_t>(session.WorkingCnf()[77]), 0xFB'05);
}

TEST_F(SliderBindingTest, AUserMoveLandsOnAStepAndCancelGivesTheWordBack) {
  session.WriteWord(ConfigBlock::Cnf, 12, 2 * 60);
  Open(probe);
  probe.stepped->setValue(90);  // between steps: lands on 75
  EXPECT_EQ(probe.stepped->value(), 75);
  // Position 75 times the scale of 2 gives the stored 150.
  EXPECT_EQ(session.WorkingCnf()[12], 150);
  EXPECT_EQ(marks, 1) << "the snap is one move";

  probe.SBCancelar->click();
  // Cancel writes back the 120 read at opening, and that write counts as a second mark.
  EXPECT_EQ(session.WorkingCnf()[12], 120);
  EXPECT_EQ(marks, 2);
}

}  // namespace

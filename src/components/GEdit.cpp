/*
 * Builds the plain-flavoured value edit box and copies another box's value on Assign.
 */
#include "components/GEdit.h"

TGEdit::TGEdit(QWidget* owner) : TValueEditBox(owner, Flavor::Plain) {}

void TGEdit::Assign(const plat::TPersistent* source) {
  if (auto box = dynamic_cast<const TGEdit*>(source)) SetVariable(box->Variable);
}

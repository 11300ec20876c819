/*
 * Builds the skinned value box, and copies the bound value from another box of the same kind.
 */
#include "components/spSkinGEdit.h"

TspSkinGEdit::TspSkinGEdit(QWidget* owner) : TValueEditBox(owner, Flavor::Skin) {}

void TspSkinGEdit::Assign(const plat::TPersistent* source) {
  if (auto box = dynamic_cast<const TspSkinGEdit*>(source)) SetVariable(box->Variable);
}

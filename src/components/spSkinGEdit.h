#pragma once
// The value edit box of the program's windows, on the skinned edit.

#include "components/ValueEditBox.h"

class TspSkinGEdit : public TValueEditBox {
 public:
  explicit TspSkinGEdit(QWidget* owner = nullptr);
  // From another TspSkinGEdit (or a descendant): takes a copy of its value; nothing else.
  void Assign(const plat::TPersistent* source) override;
};

#pragma once
// The value edit box on the plain edit (no window of the program places one).

#include "components/ValueEditBox.h"

class TGEdit : public TValueEditBox {
 public:
  explicit TGEdit(QWidget* owner = nullptr);
  // From another TGEdit (or a descendant): takes a copy of its value; nothing else.
  void Assign(const plat::TPersistent* source) override;
};

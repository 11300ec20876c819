#include "app/WindowSet.h"

#include <algorithm>

void WindowSet::Create(const std::vector<WindowRow>& rows) {
  for (const WindowRow& row : rows)
    if (row.factory) windows_.push_back({row.name, row.retranslation, row.listRefill, row.factory()});
}

void WindowSet::DestroyAll() {
  while (!windows_.empty()) windows_.pop_back();
}

QWidget* WindowSet::Find(std::string_view name) const {
  for (const Created& created : windows_)
    if (created.name == name) return created.window.get();
  return nullptr;
}

std::vector<QWidget*> WindowSet::RetranslationOrder() const {
  return InOrderOf(&Created::retranslation);
}

std::vector<QWidget*> WindowSet::ListRefillOrder() const {
  return InOrderOf(&Created::listRefill);
}

std::vector<QWidget*> WindowSet::InOrderOf(int Created::*place) const {
  std::vector<const Created*> placed;
  for (const Created& created : windows_)
    if (created.*place > 0) placed.push_back(&created);
  std::ranges::sort(placed, {}, place);
  std::vector<QWidget*> order;
  for (const Created* created : placed) order.push_back(created->window.get());
  return order;
}

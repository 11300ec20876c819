/*
 * Owns the secondary windows as records built from rows; each record keeps the row's name,
 * retranslation rank, refill callback and refill order beside its window. Find walks the records
 * in creation order and returns the first name that matches. The ordering queries sort pointers to
 * the records and never reorder the windows themselves.
 */
#include "app/WindowSet.h"

#include <algorithm>
#include <utility>

#include "components/ControlNames.h"

void WindowSet::Create(const std::vector<WindowRow>& rows) {
  for (const WindowRow& row : rows) {
    // A row without a factory gets no record, so Find returns nullptr for its name.
    if (!row.factory) continue;
    std::unique_ptr<QWidget> window = row.factory();
    // Left open, a window would keep the message loop running after the main window has closed.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    FollowLabels(*window);
    windows_.push_back({row.name, row.retranslation, row.refill, row.refillOrder, std::move(window)});
  }
}

void WindowSet::DestroyAll() {
  while (!windows_.empty()) windows_.pop_back();
}

void WindowSet::HideAll() const {
  for (const Created& created : windows_) created.window->hide();
}

QWidget* WindowSet::Find(std::string_view name) const {
  for (const Created& created : windows_)
    if (created.name == name) return created.window.get();
  return nullptr;
}

std::vector<QWidget*> WindowSet::RetranslationOrder() const {
  std::vector<const Created*> translated;
  // A rank of 0 or below keeps a window out of the language switch.
  for (const Created& created : windows_)
    if (created.retranslation > 0) translated.push_back(&created);
  // This sort is not stable, so windows with equal ranks may come in any order.
  std::ranges::sort(translated, {}, &Created::retranslation);
  std::vector<QWidget*> order;
  for (const Created* created : translated) order.push_back(created->window.get());
  return order;
}

void WindowSet::RefillLists() const {
  std::vector<const Created*> refilled;
  for (const Created& created : windows_)
    if (created.refill) refilled.push_back(&created);
  // A stable sort keeps row order among equal refill orders.
  std::ranges::stable_sort(refilled, {}, &Created::refillOrder);
  for (const Created* created : refilled) created->refill(*created->window);
}

void WindowSet::RenameShownControls() const {
  for (const Created& created : windows_)
    if (created.window->isVisible()) NameAfterLabels(*created.window);
}

/*
 * Makes named push buttons that are neither default nor auto-default, so Enter never presses them.
 * It also lays buttons out in a row: the left ones, then a stretch, then the right ones.
 */
#include "editors/ButtonRow.h"

#include <QHBoxLayout>
#include <QPushButton>

QPushButton* NewRowButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QHBoxLayout* NewButtonRow(std::initializer_list<QPushButton*> left,
                          std::initializer_list<QPushButton*> right) {
  auto* row = new QHBoxLayout;
  for (QPushButton* button : left) row->addWidget(button);
  row->addStretch();
  for (QPushButton* button : right) row->addWidget(button);
  return row;
}

#pragma once
// The button rows at the foot of the pages and record pages.

#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QWidget;

// A button of a page's row, named for the tests. It is never a default button: Enter belongs to the
// page's own key handling, never to a button pressed behind the user's back.
QPushButton* NewRowButton(QWidget* parent, const char* name, const char* caption);

// A row with `left` at its left end and `right` at its right end.
QHBoxLayout* NewButtonRow(std::initializer_list<QPushButton*> left,
                          std::initializer_list<QPushButton*> right);

#pragma once
// A window at least as wide as its title bar needs to show its title whole, in whatever language the
// title is: a spacer in the window's layout follows each change of the title.

class QWidget;

// Call once the window has its top layout.
void KeepTitleWhole(QWidget& window);

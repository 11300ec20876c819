#pragma once
// What a screen reader is told of the controls that the program paints itself, and of tab bars.
//
// - A painted control the user clicks (a picture, a lamp's caption, a bar) is read as a button that
//   a screen reader can press: ReadAsButton. Its name and description are its accessible name and
//   description, which its window keeps in step with what it shows.
// - A picture under such a button that shows the same is left out: ReadAsPartOf.
// - A grid (TSortGrid) is read as a table: its label cells as headers (each heading its column or
//   row, itself included), its data cells with their texts, the selected cells and the focused one.
// - A tab bar offers only the tabs it shows.
//
// The interfaces come from a factory that the first of these calls installs, and so does every grid.

class QWidget;

namespace plat {

void InstallReaderInterfaces();

void ReadAsButton(QWidget* control);
void ReadAsPartOf(QWidget* picture);

}  // namespace plat

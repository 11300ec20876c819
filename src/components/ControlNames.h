#pragma once
// What a screen reader calls the controls of a window: the label the eye uses for each.
//
// A control with a name of its own (one its window gave it, or a label made its buddy) keeps it.
// Every other read-out, edit, spin box, combo box, slider, list and unlabelled button is named after
// the label left of it on its row, or else the label above it in its column, or else the two labels
// left of it that it lies between. Where that name is shared within the window, its row's and its
// column's labels name it; where even that is shared, its group's title comes first. A control
// without a label in its row or column may be given the caption the eye reads from its place
// (NameCaptionless), taken as its column's: a window text, translated whenever the names are made.
// A label on a page of a stack (a tab) that the user is not shown names only the controls of its page.
//
// The names follow the window's layout and language as they are when they are made: a window made
// to follow its labels (FollowLabels) is named each time it is shown, and again by NameAfterLabels
// after a language switch.

class QWidget;

// `caption` is a window text (marked N_).
void NameCaptionless(QWidget* control, const char* caption);

// Names every control of `window` that has no name of its own.
void NameAfterLabels(QWidget& window);

// Names the controls of `window` each time it is shown.
void FollowLabels(QWidget& window);

#pragma once
// The colours of the live lambda in the map editor's grids: the cell the engine runs in now, and the
// class last seen in each cell it has passed through.

#include <QColor>

#include "editors/MapEditing.h"

inline QColor LiveLambdaColour(int lambda) {
  switch (LambdaClassOf(lambda)) {
    case 1:
      return {25, 200, 25};
    case 2:
      return {255, 255, 0};
    default:
      return {255, 0, 0};
  }
}

inline QColor LambdaClassColour(int lambdaClass) {
  switch (lambdaClass) {
    case 1:
      return {155, 255, 155};
    case 2:
      return {255, 255, 147};
    default:
      return {255, 138, 138};
  }
}

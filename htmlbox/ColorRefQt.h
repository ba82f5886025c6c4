#pragma once

#include <QColor>

#include "engine/ColorRef.h"

namespace qff {

// The toolkit side of a ColorRef: conversion happens only where a colour is handed to
// QPainter or read back from a widget.
inline QColor ToQColor(ColorRef c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}
inline ColorRef FromQColor(const QColor& c) {
    return MakeColorRef(c.red(), c.green(), c.blue());
}

}  // namespace qff

#pragma once

class QFrame;
class QWidget;

// The small rounded bar at the top of a bottom sheet, `width` pixels wide and
// in the border colour (the application style sheet's "QFrame#dragHandle").
QFrame* sheetGrabBar(int width, QWidget* parent);

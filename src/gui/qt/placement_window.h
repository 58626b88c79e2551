// VarnokeG's placement window on Linux: the map of the last inject run, painted with QPainter
// from the same shapes as Report.svg; the report's line for the box under the pointer shows
// as its tool tip, and a click on a box shows it under the map and copies the box's address.
#pragma once

#include <functional>
#include <vector>

#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include "engine/placement/placement_map.h"

namespace varnoke::gui {

// The picture itself, as wide as the layout wants it (scrolled in its window).
class PlacementView : public QWidget {
 public:
  explicit PlacementView(QWidget* parent);

  // Shows a picture at least width pixels wide.
  void SetPicture(const PlacementPicture& picture, int width);
  // Lays the picture out again for another window width.
  void Fit(int width);
  const PlacementPicture& picture() const { return picture_; }
  const std::vector<MapRect>& rects() const { return drawing_.Rects; }
  const MapDrawing& drawing() const { return drawing_; }
  // The box drawn on top at a point of the view, or -1.
  int BoxAt(QPoint point) const;
  // Called with the box clicked.
  void OnClick(std::function<void(int)> clicked) { clicked_ = std::move(clicked); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  PlacementPicture picture_;
  MapDrawing drawing_;
  std::function<void(int)> clicked_;
};

// A window of its own beside the main window, opened by the first inject run and shown again
// by each later one; it never takes the keyboard from the main window's pane.
class PlacementWindow : public QWidget {
 public:
  explicit PlacementWindow(QWidget* owner);

  void ShowPicture(const PlacementPicture& picture);
  PlacementView& view() { return *view_; }
  // The line under the map: the report's line of the box clicked last.
  QLabel& status() { return *status_; }
  // Shows the box's line and copies its address ("$1A0") to the clipboard.
  void Choose(int box);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QScrollArea* scroll_;
  PlacementView* view_;
  QLabel* status_;
};

}  // namespace varnoke::gui

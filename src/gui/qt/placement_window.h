// VarnokeG's placement window on Linux: the map of the last inject run, painted with QPainter
// from the same layout as Report.svg; the report's line for the box under the pointer shows
// as its tool tip.
#pragma once

#include <vector>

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
  const std::vector<MapRect>& rects() const { return rects_; }
  // The box drawn on top at a point of the view, or -1.
  int BoxAt(QPoint point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  PlacementPicture picture_;
  std::vector<MapRect> rects_;
};

// A window of its own beside the main window, opened by the first inject run and shown again
// by each later one; it never takes the keyboard from the main window's pane.
class PlacementWindow : public QWidget {
 public:
  explicit PlacementWindow(QWidget* owner);

  void ShowPicture(const PlacementPicture& picture);
  PlacementView& view() { return *view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QScrollArea* scroll_;
  PlacementView* view_;
};

}  // namespace varnoke::gui

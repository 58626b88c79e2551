// VarnokeG's placement window on Linux: the map of the last inject run, painted with QPainter
// from the same shapes as Report.svg; the report's line for the box under the pointer shows
// as its tool tip, and a click on a box shows it under the map and copies the box's address.
// The wheel (or + and -) zooms around the pointer, a drag pans, the search field finds a box
// by its name.
#pragma once

#include <functional>
#include <vector>

#include <QLabel>
#include <QLineEdit>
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
  // Shows nothing until the next picture.
  void Clear();
  // Lays the picture out again for another window width.
  void Fit(int width);
  const PlacementPicture& picture() const { return picture_; }
  const std::vector<MapRect>& rects() const { return drawing_.Rects; }
  const MapDrawing& drawing() const { return drawing_; }
  // The box drawn on top at a point of the view, or -1.
  int BoxAt(QPoint point) const;
  // Called with the box clicked.
  void OnClick(std::function<void(int)> clicked) { clicked_ = std::move(clicked); }
  // Called with the zoom's factor and the x of the view it is around (the wheel), and with
  // how far a drag moved the pointer sideways.
  void OnZoom(std::function<void(double, int)> zoom) { zoom_to_ = std::move(zoom); }
  void OnDrag(std::function<void(int)> drag) { dragged_ = std::move(drag); }
  // Zooms by factor keeping the address at x where it is; returns how far that address moved
  // in the view (the scroll that puts it back under the pointer).
  int ZoomAt(double factor, int x);
  double zoom() const { return zoom_; }
  // The box drawn framed (the search's find), or -1.
  void Select(int box);
  int selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void LayOut();

  PlacementPicture picture_;
  MapDrawing drawing_;
  int window_width_ = 0;
  double zoom_ = 1;
  int selected_ = -1;
  bool cleared_ = false;  // a new run: nothing shown until its picture
  bool pressed_ = false;
  int drag_x_ = 0;  // the pointer's last x on the screen while the button is down
  std::function<void(int)> clicked_;
  std::function<void(double, int)> zoom_to_;
  std::function<void(int)> dragged_;
};

// A window of its own beside the main window, opened by the first inject run and shown again
// by each later one; it never takes the keyboard from the main window's pane.
class PlacementWindow : public QWidget {
 public:
  explicit PlacementWindow(QWidget* owner);

  void ShowPicture(const PlacementPicture& picture);
  // Takes the map away until the next picture, saying that a new batch runs.
  void Clear();
  PlacementView& view() { return *view_; }
  // The line under the map: the report's line of the box clicked last.
  QLabel& status() { return *status_; }
  // Shows the box's line and copies its address ("$1A0") to the clipboard.
  void Choose(int box);
  QLineEdit& search() { return *search_; }
  QScrollArea& scroll() { return *scroll_; }
  // Zooms around an x of the view, keeping what is there under it.
  void ZoomAt(double factor, int x);
  // Frames the next box whose name holds the search's text, after the one framed, and shows
  // its line; false when none does.
  bool FindNext();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLineEdit* search_;
  QScrollArea* scroll_;
  PlacementView* view_;
  QLabel* status_;
};

}  // namespace varnoke::gui

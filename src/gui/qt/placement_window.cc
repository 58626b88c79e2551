/*
 * Draws a placement map and lets the user explore it with the mouse, wheel, keys and search. The
 * view keeps the picture and the drawing laid out from it, and painting, hit tests and the
 * search's scrolling read that drawing. A new width or zoom goes through one layout step, which
 * replaces the drawing and fixes the widget's size. The view does not know its scroll area:
 * clicks, zooms and drags go out through callbacks, which the window answers by moving the scroll
 * bar and filling the status line. A box is known by its index, which counts for both the
 * picture's boxes and the drawing's rectangles.
 */
#include "gui/qt/placement_window.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke::gui {
namespace {

constexpr int kInitialWidth = 800;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; anything above is
// dropped. 0x0050FF gives 0, 80, 255.
QColor Colour(uint32_t rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

PlacementView::PlacementView(QWidget* parent) : QWidget(parent) {
  setObjectName("placementView");
  setMouseTracking(true);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kMapFontSize);
  setFont(font);
  // Qt fills the white background before paintEvent, which draws only the shapes.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
}

// The old selection is an index into the old picture, so it goes before the new one is painted.
// cleared_ must be false before Fit, or LayOut would return without drawing.
void PlacementView::SetPicture(const PlacementPicture& picture, int width) {
  picture_ = picture;
  cleared_ = false;
  zoom_ = 1;
  selected_ = -1;
  Fit(width);
}

void PlacementView::Clear() {
  picture_ = {};
  drawing_ = {};
  cleared_ = true;
  zoom_ = 1;
  selected_ = -1;
  setFixedSize(0, 0);
  update();
}

// After Clear this still records the width, though nothing is laid out.
void PlacementView::Fit(int width) {
  window_width_ = width;
  LayOut();
}

void PlacementView::LayOut() {
  if (cleared_) return;  // nothing to lay out until the next picture
  drawing_ = DrawMap(picture_, static_cast<int>(std::lround(window_width_ * zoom_)));
  setFixedSize(drawing_.Width, drawing_.Height);
  update();
}

// The address is read before LayOut replaces the drawing, then looked up in the new one. If it
// stood at 400 and now stands at 500, the result is 100, which the caller adds to the scroll.
int PlacementView::ZoomAt(double factor, int x) {
  uint64_t address = AddressAt(drawing_, x);
  int before = XOf(drawing_, address);
  // The inner max avoids a division by zero before the first Fit. The one below keeps the upper
  // bound at 1 or more when the window is wider than kMapWidest, as std::clamp needs ordered
  // bounds.
  double most = static_cast<double>(kMapWidest) / std::max(window_width_, 1);
  zoom_ = std::clamp(zoom_ * factor, 1.0, std::max(most, 1.0));
  LayOut();
  return XOf(drawing_, address) - before;
}

void PlacementView::Select(int box) {
  selected_ = box;
  update();
}

int PlacementView::BoxAt(QPoint point) const {
  return varnoke::BoxAt(drawing_, point.x(), point.y());
}

// Shapes are painted in list order, so later ones cover earlier ones. Only rectangles are tested
// against the exposed area; Qt clips the rest.
void PlacementView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect shown = event->rect();
  QFontMetrics metrics(font());
  for (const MapShape& shape : drawing_.Shapes) {
    QPen pen = shape.Stroke == kMapNoColour ? QPen(Qt::NoPen) : QPen(Colour(shape.Stroke));
    if (shape.Dashed) pen.setStyle(Qt::DashLine);
    switch (shape.Kind) {
      case MapShapeKind::Rect: {
        if (shape.Width <= 0 || shape.Height <= 0) break;  // empty unused space covers nothing
        QRect area(shape.X, shape.Y, shape.Width, shape.Height);
        if (!area.intersects(shown)) break;
        painter.setPen(pen);
        painter.setBrush(shape.Fill == kMapNoColour ? QBrush(Qt::NoBrush)
                                                    : QBrush(Colour(shape.Fill)));
        // A one-pixel outline reaches one pixel past the rectangle's width and height. Taking one
        // off keeps a shape 10 wide at X 5 on pixels 5 to 14.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        break;
      }
      case MapShapeKind::Line:
        painter.setPen(pen);
        painter.drawLine(shape.X, shape.Y, shape.X2, shape.Y2);
        break;
      case MapShapeKind::Text: {
        QString text = Q(shape.Text);
        int x = shape.X;
        int w = metrics.horizontalAdvance(text);
        // drawText starts at the given x, so the anchor is worked out here: a text 60 wide at X
        // 100 starts at 70 for Middle and at 40 for End.
        if (shape.Anchor == MapAnchor::Middle) x -= w / 2;
        if (shape.Anchor == MapAnchor::End) x -= w;
        painter.setPen(pen);
        painter.drawText(QPoint(x, shape.Y), text);
        break;
      }
    }
  }
  // Drawn last, so no shape hides the frame. Select stores any index, so the range is checked
  // here. A box of no width is framed as if it were 1 wide.
  if (selected_ >= 0 && static_cast<size_t>(selected_) < drawing_.Rects.size()) {
    const MapRect& r = drawing_.Rects[static_cast<size_t>(selected_)];
    painter.setPen(QPen(QColor(0, 80, 255), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.X - 2, r.Y - 2, std::max(r.Width, 1) + 4, r.Height + 4));
  }
}

bool PlacementView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    int box = BoxAt(help->pos());
    // BreakAt is asked only where no box is hit, so a box's text comes first.
    std::string gap =
        box >= 0 ? std::string() : BreakAt(drawing_, help->pos().x(), help->pos().y());
    if (box >= 0) {
      QToolTip::showText(help->globalPos(), Q(HoverText(picture_.Boxes[static_cast<size_t>(box)])),
                         this);
    } else if (!gap.empty()) {
      QToolTip::showText(help->globalPos(), Q(gap), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void PlacementView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  // Screen coordinates, because a drag scrolls the view under the pointer and would shift
  // positions measured within it.
  drag_x_ = static_cast<int>(event->globalPosition().x());
  int box = BoxAt(event->position().toPoint());
  if (box >= 0 && clicked_) clicked_(box);
}

void PlacementView::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking sends moves with no button down too; those are not drags.
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  int x = static_cast<int>(event->globalPosition().x());
  if (x != drag_x_ && dragged_) dragged_(x - drag_x_);
  drag_x_ = x;
}

void PlacementView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = false;
  QWidget::mouseReleaseEvent(event);
}

void PlacementView::wheelEvent(QWheelEvent* event) {
  int steps = event->angleDelta().y();
  if (steps == 0 || !zoom_to_) return QWidget::wheelEvent(event);
  // One notch of an ordinary wheel is 120, giving 1.25 forwards and 0.8 back, so one undoes the
  // other. Finer steps multiply up to the same factor.
  zoom_to_(std::pow(1.25, steps / 120.0), static_cast<int>(event->position().x()));
  event->accept();
}

PlacementWindow::PlacementWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("placementWindow");
  setWindowTitle(msg::kMapTitle);
  setAttribute(Qt::WA_ShowWithoutActivating);  // Pause's keys still go to the main window
  // The window is never active while a batch runs: its tool tips show all the same.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  search_ = new QLineEdit(this);
  search_->setObjectName("placementSearch");
  search_->setPlaceholderText(msg::kMapSearch);
  search_->setClearButtonEnabled(true);
  search_->setFocusPolicy(Qt::ClickFocus);  // shown without taking the keys
  scroll_ = new QScrollArea(this);
  view_ = new PlacementView(scroll_);
  scroll_->setWidget(view_);
  // The view fixes its own size in LayOut; the scroll area must leave it alone.
  scroll_->setWidgetResizable(false);
  status_ = new QLabel(this);
  status_->setObjectName("placementStatus");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setContentsMargins(kMapMargin, 2, kMapMargin, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(search_);
  layout->addWidget(scroll_);
  layout->addWidget(status_);
  view_->OnClick([this](int box) { Choose(box); });
  view_->OnZoom([this](double factor, int x) { ZoomAt(factor, x); });
  view_->OnDrag([this](int dx) {
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // Subtracting makes the map follow the pointer: a drag 30 to the right lowers the scroll by
    // 30.
    bar->setValue(bar->value() - dx);
  });
  // Each change of the text looks from the start; Return goes on to the next.
  connect(search_, &QLineEdit::textChanged, this, [this] {
    view_->Select(-1);
    FindNext();
  });
  connect(search_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  // No larger than the screen, which at a high scale factor may be less than this size. A map
  // wider than the window has a scroll bar under it: room for it too.
  QSize start(kInitialWidth, MapHeight(PlacementPicture{}) + 2 * kMapNoteHeight + kMapLegendHeight +
                                 48 + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  if (QScreen* shown_on = screen()) start = start.boundedTo(shown_on->availableGeometry().size());
  resize(start);
}

// The map starts again at zoom 1 with no box framed. Text in the search field stays, but looks for
// nothing until it is edited or Return is pressed.
void PlacementWindow::ShowPicture(const PlacementPicture& picture) {
  show();  // first, so that the picture fits the window as laid out
  view_->SetPicture(picture, scroll_->viewport()->width());
  status_->clear();
  raise();
}

void PlacementWindow::Clear() {
  view_->Clear();
  status_->setText(msg::kMapWaiting);
}

// Leaves the search's frame where it is, so a click does not change where FindNext goes on. An
// index outside the boxes does nothing.
void PlacementWindow::Choose(int box) {
  const std::vector<MapBox>& boxes = view_->picture().Boxes;
  if (box < 0 || static_cast<size_t>(box) >= boxes.size()) return;
  const MapBox& chosen = boxes[static_cast<size_t>(box)];
  std::string address = HexAddress(chosen.Start);
  QGuiApplication::clipboard()->setText(Q(address));
  status_->setText(Q(Format(msg::kMapCopied, HoverText(chosen, "  ").c_str(), address.c_str())));
}

void PlacementWindow::ZoomAt(double factor, int x) {
  QScrollBar* bar = scroll_->horizontalScrollBar();
  int shift = view_->ZoomAt(factor, x);
  // The scroll area takes the new width in later; the scroll wants it now.
  bar->setRange(0, std::max(0, view_->width() - scroll_->viewport()->width()));
  // setValue cuts off at the range's end. With a view now 1000 wide in a viewport of 800, the
  // range set above allows up to 200.
  bar->setValue(bar->value() + shift);
}

// Goes once round the boxes, starting after the framed one: with five boxes and 3 framed, the
// order is 4, 0, 1, 2, 3. The framed box comes last, so a sole match is found again. Image and
// Unused boxes are passed over.
bool PlacementWindow::FindNext() {
  const std::vector<MapBox>& boxes = view_->picture().Boxes;
  QString wanted = search_->text();
  if (wanted.isEmpty() || boxes.empty()) return false;
  size_t count = boxes.size();
  size_t from = view_->selected() < 0 ? 0 : static_cast<size_t>(view_->selected()) + 1;
  for (size_t n = 0; n < count; ++n) {
    size_t i = (from + n) % count;
    if (boxes[i].Kind == MapKind::Image || boxes[i].Kind == MapKind::Unused) continue;
    if (!Q(boxes[i].Label).contains(wanted, Qt::CaseInsensitive)) continue;
    view_->Select(static_cast<int>(i));
    const MapRect& r = view_->rects()[i];
    // The margin is measured from the box's centre, so half the width plus 40 shows the whole box
    // and 40 pixels either side: X 100 and width 60 asks for 60 to 200.
    scroll_->ensureVisible(r.X + r.Width / 2, r.Y + r.Height / 2, r.Width / 2 + 40, 20);
    status_->setText(Q(HoverText(boxes[i], "  ")));
    return true;
  }
  status_->setText(Q(Format(msg::kMapNotFound, wanted.toStdString().c_str())));
  return false;
}

void PlacementWindow::keyPressEvent(QKeyEvent* event) {
  // Around the middle of what shows.
  int x = scroll_->horizontalScrollBar()->value() + scroll_->viewport()->width() / 2;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomAt(1.25, x);
      return;
    case Qt::Key_Minus:
      // 0.8 is the inverse of 1.25, so minus undoes plus unless a zoom limit was reached.
      ZoomAt(0.8, x);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// The zoom is kept: at zoom 2, going from 800 to 1000 asks for a drawing of 2000 instead of 1600.
void PlacementWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_->Fit(scroll_->viewport()->width());
}

}  // namespace varnoke::gui

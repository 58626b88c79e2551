#include "gui/qt/placement_window.h"

#include <QColor>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include "engine/messages.h"

namespace varnoke::gui {
namespace {

constexpr int kInitialWidth = 800;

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
  font.setPixelSize(11);
  setFont(font);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
}

void PlacementView::SetPicture(const PlacementPicture& picture, int width) {
  picture_ = picture;
  Fit(width);
}

void PlacementView::Fit(int width) {
  int wide = MapWidth(picture_, width);
  rects_ = LayOutMap(picture_, wide);
  setFixedSize(wide, MapHeight(picture_));
  update();
}

int PlacementView::BoxAt(QPoint point) const {
  for (size_t i = rects_.size(); i-- > 0;) {
    const MapRect& r = rects_[i];
    if (point.x() >= r.X && point.x() < r.X + std::max(r.Width, 1) && point.y() >= r.Y &&
        point.y() < r.Y + r.Height) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void PlacementView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect shown = event->rect();
  for (int row = 0; row < kMapRows; ++row) {
    painter.setPen(Qt::black);
    painter.drawText(
        QRect(kMapMargin, RowTop(static_cast<MapRow>(row)), kMapRowNameWidth, kMapRowHeight),
        Qt::AlignVCenter | Qt::AlignLeft, RowName(static_cast<MapRow>(row)));
  }
  for (size_t i = 0; i < rects_.size(); ++i) {
    const MapBox& box = picture_.Boxes[i];
    const MapRect& r = rects_[i];
    if (r.Width <= 0) continue;  // empty unused space covers nothing
    QRect area(r.X, r.Y, r.Width, r.Height);
    if (!area.intersects(shown)) continue;
    painter.setPen(Colour(LineColour(box.Kind)));
    painter.setBrush(Colour(FillColour(box.Kind)));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    if (box.Kind != MapKind::Image && LabelFits(r, box.Label)) {
      painter.setPen(Qt::black);
      painter.drawText(area.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, Q(box.Label));
    }
  }
  painter.setPen(Qt::black);
  int axis = RowTop(MapRow::Free) + kMapRowHeight;
  int right = BarRight(width());
  painter.drawText(QRect(BarLeft(), axis, 200, kMapAxisHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   "$0");
  painter.drawText(QRect(right - 200, axis, 200, kMapAxisHeight), Qt::AlignVCenter | Qt::AlignRight,
                   Q(HexAddress(picture_.End)));
  int y = axis + kMapAxisHeight;
  for (const std::string& note : picture_.Notes) {
    painter.drawText(QRect(kMapMargin, y, width() - 2 * kMapMargin, kMapNoteHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, Q(note));
    y += kMapNoteHeight;
  }
}

bool PlacementView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    int box = BoxAt(help->pos());
    if (box >= 0) {
      QToolTip::showText(help->globalPos(), Q(picture_.Boxes[static_cast<size_t>(box)].Title),
                         this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

PlacementWindow::PlacementWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("placementWindow");
  setWindowTitle(msg::kMapTitle);
  setAttribute(Qt::WA_ShowWithoutActivating);  // Pause's keys still go to the main window
  scroll_ = new QScrollArea(this);
  view_ = new PlacementView(scroll_);
  scroll_->setWidget(view_);
  scroll_->setWidgetResizable(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  // No larger than the screen, which at a high scale factor may be less than this size.
  QSize start(kInitialWidth, MapHeight(PlacementPicture{}) + 2 * kMapNoteHeight + 24);
  if (QScreen* shown_on = screen()) start = start.boundedTo(shown_on->availableGeometry().size());
  resize(start);
}

void PlacementWindow::ShowPicture(const PlacementPicture& picture) {
  show();  // first, so that the picture fits the window as laid out
  view_->SetPicture(picture, scroll_->viewport()->width());
  raise();
}

void PlacementWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_->Fit(scroll_->viewport()->width());
}

}  // namespace varnoke::gui

#include "gui/qt/placement_window.h"

#include <QClipboard>
#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include "engine/messages.h"
#include "engine/output.h"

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
  font.setPixelSize(kMapFontSize);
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
  drawing_ = DrawMap(picture_, width);
  setFixedSize(drawing_.Width, drawing_.Height);
  update();
}

int PlacementView::BoxAt(QPoint point) const {
  return varnoke::BoxAt(drawing_, point.x(), point.y());
}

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
        if (shape.Anchor == MapAnchor::Middle) x -= w / 2;
        if (shape.Anchor == MapAnchor::End) x -= w;
        painter.setPen(pen);
        painter.drawText(QPoint(x, shape.Y), text);
        break;
      }
    }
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

void PlacementView::mousePressEvent(QMouseEvent* event) {
  int box = BoxAt(event->position().toPoint());
  if (box >= 0 && event->button() == Qt::LeftButton && clicked_) {
    clicked_(box);
    return;
  }
  QWidget::mousePressEvent(event);
}

PlacementWindow::PlacementWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("placementWindow");
  setWindowTitle(msg::kMapTitle);
  setAttribute(Qt::WA_ShowWithoutActivating);  // Pause's keys still go to the main window
  // The window is never active while a batch runs: its tool tips show all the same.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  scroll_ = new QScrollArea(this);
  view_ = new PlacementView(scroll_);
  scroll_->setWidget(view_);
  scroll_->setWidgetResizable(false);
  status_ = new QLabel(this);
  status_->setObjectName("placementStatus");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setContentsMargins(kMapMargin, 2, kMapMargin, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(scroll_);
  layout->addWidget(status_);
  view_->OnClick([this](int box) { Choose(box); });
  resize(kInitialWidth, MapHeight(PlacementPicture{}) + 2 * kMapNoteHeight + kMapLegendHeight + 48);
}

void PlacementWindow::ShowPicture(const PlacementPicture& picture) {
  show();  // first, so that the picture fits the window as laid out
  view_->SetPicture(picture, scroll_->viewport()->width());
  status_->clear();
  raise();
}

void PlacementWindow::Choose(int box) {
  const std::vector<MapBox>& boxes = view_->picture().Boxes;
  if (box < 0 || static_cast<size_t>(box) >= boxes.size()) return;
  const MapBox& chosen = boxes[static_cast<size_t>(box)];
  std::string address = HexAddress(chosen.Start);
  QGuiApplication::clipboard()->setText(Q(address));
  status_->setText(Q(Format(msg::kMapCopied, chosen.Title.c_str(), address.c_str())));
}

void PlacementWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_->Fit(scroll_->viewport()->width());
}

}  // namespace varnoke::gui

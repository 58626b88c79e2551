// VarnokeG's placement window on the offscreen platform: hover and click on its boxes while
// the window is not the active one, as it is beside a running batch.
#include <cstdlib>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include "engine/messages.h"
#include "engine/placement/placement_map.h"
#include "engine/placement/planner.h"
#include "gui/qt/placement_window.h"

namespace varnoke::gui {
namespace {

// A fixed segment, a range with two floating ones and an appended one.
PlacementPicture Picture() {
  InjectorTables tables;
  auto add = [&](const char* name, uint32_t dest, uint32_t size) {
    Segment segment;
    segment.Name = name;
    segment.Dest = dest;
    segment.Size = size;
    tables.Segments.push_back(segment);
  };
  add("Main", 0x100, 0x80);
  add("Greeting", kFloating, 0x60);
  add("Credits", kFloating, 0x90);
  add("Tail", kFloating, 0x200);
  tables.DisposeRanges = {DisposeRange{0x400, 0x500}};
  tables.FileEnd = 0x800;
  tables.FileSizeLimit = kNoLimit;
  return MakePlacementPicture(PlaceSegments(tables), tables);
}

// The middle of a box as the view draws it.
QPoint Middle(const PlacementView& view, int box) {
  const MapRect& r = view.rects()[static_cast<size_t>(box)];
  return QPoint(r.X + r.Width / 2, r.Y + r.Height / 2);
}

class PlacementWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void hoverShowsTheBoxsLineWithoutAClick() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    PlacementWindow window(&owner);
    PlacementPicture picture = Picture();
    window.ShowPicture(picture);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Another program's window is the active one, as when the user looks over from it.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    QVERIFY(!window.isActiveWindow() && !owner.isActiveWindow());
    PlacementView& view = window.view();
    int main_box = 1;
    QCOMPARE(QString::fromStdString(picture.Boxes[main_box].Title),
             QString("Segment 000 - Main: Offset $100  Size $80"));
    // No click into the window first: its tool tip shows all the same.
    // Moved as the system moves it (a spontaneous event, which is what wakes a tool tip).
    QPoint at = view.mapTo(&window, Middle(view, main_box));
    QTest::mouseMove(window.windowHandle(), at);
    QTest::mouseMove(window.windowHandle(), at + QPoint(1, 0));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
    QCOMPARE(QToolTip::text(), QString::fromStdString(picture.Boxes[main_box].Title));
  }

  void aClickShowsTheLineAndCopiesTheAddress() {
    PlacementWindow window(nullptr);
    PlacementPicture picture = Picture();
    window.ShowPicture(picture);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PlacementView& view = window.view();
    QApplication::clipboard()->clear();
    for (int box = 1; box < static_cast<int>(picture.Boxes.size()); ++box) {
      const MapBox& chosen = picture.Boxes[static_cast<size_t>(box)];
      if (chosen.Kind == MapKind::Range || view.rects()[static_cast<size_t>(box)].Width < 3) {
        continue;  // a range is under what was put into it
      }
      QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, Middle(view, box));
      QString address = QString::fromStdString(HexAddress(chosen.Start));
      QCOMPARE(QApplication::clipboard()->text(), address);
      QVERIFY2(window.status().text().startsWith(QString::fromStdString(chosen.Title)),
               qPrintable(window.status().text()));
      QVERIFY(window.status().text().contains(address));
    }
  }

  void theWheelZoomsAroundThePointerAndADragPans() {
    PlacementWindow window(nullptr);
    window.resize(700, 420);
    window.ShowPicture(Picture());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PlacementView& view = window.view();
    QScrollBar* bar = window.scroll().horizontalScrollBar();
    int width = view.width();
    // Zoomed in around a point of the view: it grows, and once the picture is wide enough not
    // to break its axis the address under the pointer stays under it.
    auto wheel = [&](int on_screen) {
      QPoint at(bar->value() + on_screen, view.rects()[0].Y + 5);
      QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(&view, &event);
    };
    int on_screen = window.scroll().viewport()->width() / 2;
    wheel(on_screen);
    QVERIFY(view.width() > width);
    uint64_t address = AddressAt(view.drawing(), bar->value() + on_screen);
    for (int i = 0; i < 2; ++i) wheel(on_screen);
    QVERIFY2(view.width() > width * 3 / 2, qPrintable(QString::number(view.width())));
    int now = XOf(view.drawing(), address) - bar->value();
    QVERIFY2(std::abs(now - on_screen) <= 2, qPrintable(QString("%1 %2").arg(now).arg(on_screen)));
    // A drag to the left shows what lies to the right.
    int before = bar->value();
    QPoint from(view.rects()[0].X + 300, view.rects()[0].Y + 5);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(100, 0)),
                     QPointF(view.mapToGlobal(from - QPoint(100, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, from - QPoint(100, 0));
    QCOMPARE(bar->value(), std::min(before + 100, bar->maximum()));
    QVERIFY(bar->value() > before);
  }

  void theSearchFramesTheBoxOfAName() {
    PlacementWindow window(nullptr);
    PlacementPicture picture = Picture();
    window.ShowPicture(picture);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.search().setText("cred");
    int found = window.view().selected();
    QVERIFY(found > 0);
    QCOMPARE(QString::fromStdString(picture.Boxes[static_cast<size_t>(found)].Label),
             QString("Credits"));
    QCOMPARE(window.status().text(),
             QString::fromStdString(picture.Boxes[static_cast<size_t>(found)].Title));
    window.search().setText("nothing like it");
    QCOMPARE(window.view().selected(), -1);
    QVERIFY(window.status().text().contains("nothing like it"));
  }

  // A map wider than the window scrolls sideways only: the window opens with room for the
  // scroll bar under the map.
  void aWideMapScrollsSidewaysOnly() {
    InjectorTables tables;
    for (int i = 0; i < 300; ++i) {
      Segment segment;
      segment.Name = "Line" + std::to_string(i);
      segment.Dest = kFloating;
      segment.Size = 6 + static_cast<uint32_t>(i * 37 % 120);
      tables.Segments.push_back(segment);
    }
    tables.DisposeRanges = {DisposeRange{0x2000, 0x8000}};
    tables.FileEnd = 0x10000;
    tables.FileSizeLimit = 0x14000;
    PlacementWindow window(nullptr);
    window.ShowPicture(MakePlacementPicture(PlaceSegments(tables), tables));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.scroll().horizontalScrollBar()->isVisible());
    QCoreApplication::processEvents();
    QVERIFY2(!window.scroll().verticalScrollBar()->isVisible(),
             qPrintable(QString("the map is %1 high, the room for it %2")
                            .arg(window.view().height())
                            .arg(window.scroll().viewport()->height())));
  }

  // A new run takes the last run's map away, also through a resize, until its own comes.
  void aNewRunClearsTheLastMap() {
    PlacementWindow window(nullptr);
    window.ShowPicture(Picture());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.view().drawing().Shapes.empty());
    window.Clear();
    QVERIFY(window.view().drawing().Shapes.empty());
    QCOMPARE(window.view().BoxAt(QPoint(100, 40)), -1);
    QCOMPARE(window.status().text(), QString(msg::kMapWaiting));
    window.resize(window.width() + 80, window.height());
    QCoreApplication::processEvents();
    QVERIFY(window.view().drawing().Shapes.empty());
    window.ShowPicture(Picture());
    QVERIFY(!window.view().drawing().Shapes.empty());
    QVERIFY(window.status().text().isEmpty());
  }
};

}  // namespace
}  // namespace varnoke::gui

QTEST_MAIN(varnoke::gui::PlacementWindowTest)
#include "placement_window_test.moc"

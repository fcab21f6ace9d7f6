/*
 * Checks a halo drawn around a child widget, first as a bare painter and then as a widget in a
 * window. The painter tests draw into transparent images and look for pixels with alpha, or
 * examine the outline, the blob path and the repaint decision directly. The widget tests read
 * presence, pulse and the current painter: at presence 0 there is no painter, and the pulse can
 * run on while the painted phase stands still. Timed changes are awaited while the event loop
 * runs.
 */
#include "widgets/lobed_halo.hpp"
#include "widgets/motion/reduced_motion.hpp"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

// Any alpha above zero counts, so this tells painted from unpainted only on an image that started
// out transparent.
bool anyPainted(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

// The layer's own painting, without the window background that grab() adds.
QImage layerImage(QWidget* layer) {
    QImage image(layer->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill anyPainted() could take leftovers
    // for painting.
    image.fill(Qt::transparent);
    // Empty flags leave out child widgets as well as the background.
    layer->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

QImage paintHalo(const LobedHaloPainter& painter, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, QSizeF(size));
    return image;
}

TEST(LobedHaloPainter, PaintsNothingWithoutOpacityOrRoom) {
    struct Row {
        const char* name;
        double opacity;
        double outset;
        QSize size;
        bool painted;
    };
    // There is room while the outset, taken off both sides, leaves something in each direction. At
    // 140 x 80 an outset of 40 leaves 80 - 80 = 0 of the height and nothing is drawn, while 39
    // leaves 2, which is enough. The 80 x 200 row does the same for the width.
    const Row rows[] = {
        {"visible", 1.0, 16, {140, 80}, true},
        {"zero opacity", 0.0, 16, {140, 80}, false},
        {"negative opacity", -0.5, 16, {140, 80}, false},
        {"outset half the height", 0.8, 40, {140, 80}, false},
        {"outset half the width", 0.8, 40, {80, 200}, false},
        {"just room", 0.8, 39, {140, 80}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const LobedHaloPainter painter{.phase = 0.3, .outset = r.outset, .opacity = r.opacity};
        EXPECT_EQ(anyPainted(paintHalo(painter, r.size)), r.painted);
    }
}

TEST(LobedHaloPainter, OutlineSamplesPointOutwards) {
    const QRectF child(16, 16, 108, 48);
    for (const std::optional<double> radius : {std::optional<double>(), std::optional<double>(6.0)}) {
        const std::vector<HaloSample> samples = LobedHaloPainter::outline(child, radius);
        ASSERT_EQ(samples.size(), 72u);
        for (const HaloSample& s : samples) {
            EXPECT_NEAR(std::hypot(s.normal.x(), s.normal.y()), 1.0, 1e-6);
            // A step along the normal leaves the rounded outline.
            QPainterPath shape;
            // Without a radius the samples are compared with corners of 24, half the child's
            // height of 48, which gives round ends.
            const double r = radius.value_or(24);
            shape.addRoundedRect(child, r, r);
            EXPECT_FALSE(shape.contains(s.position + s.normal * 2.0));
        }
    }
}

TEST(LobedHaloPainter, EveryBlobRadiusIsAtLeastOne) {
    const std::vector<HaloSample> samples = LobedHaloPainter::outline(QRectF(10, 10, 100, 40), std::nullopt);
    // A base far below zero: every raw radius is negative, the drawn one is 1.
    const QPainterPath path = LobedHaloPainter::blob(samples, {}, 2, -50, 0.3, 3);
    // Confirms for the first sample that the raw radius is below zero with these arguments, so the
    // path above depends on the lower limit.
    EXPECT_LT(LobedHaloPainter::blobRadius(0, 72, 2, -50, 0.3, 3), 0);
    // The path's on-curve points are midpoints of points 1 from the outline; all lie outside it.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(10, 10, 100, 40), 20, 20);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::CurveToDataElement) continue;
        EXPECT_FALSE(shape.contains(QPointF(e.x, e.y))) << i;
    }
}

TEST(LobedHaloPainter, RepaintsOnlyWhenAnInputChanges) {
    const LobedHaloPainter a{.phase = 0.2, .outset = 16, .opacity = 0.5};
    EXPECT_FALSE(a.shouldRepaint(a));
    // Each variant differs from a in exactly one field, so a field dropped from the comparison
    // fails its own round.
    for (LobedHaloPainter b :
         {LobedHaloPainter{.phase = 0.3, .outset = 16, .opacity = 0.5},
          LobedHaloPainter{.phase = 0.2, .outset = 12, .opacity = 0.5},
          LobedHaloPainter{.phase = 0.2, .outset = 16, .borderRadius = 4, .opacity = 0.5},
          LobedHaloPainter{.phase = 0.2, .outset = 16, .opacity = 0.6}}) {
        EXPECT_TRUE(b.shouldRepaint(a));
    }
}

// The widget has no parent yet; the tests pass it straight to a LobedHalo and keep no pointer to
// it.
QWidget* childOf(QSize size) {
    auto* w = new QWidget;
    w->setFixedSize(size);
    return w;
}

TEST(LobedHalo, InactiveHaloPaintsNothing) {
    QWidget window;
    window.resize(300, 200);
    auto* halo = new LobedHalo({.active = false, .outset = 16, .paintKey = "speaking-halo"},
                               childOf({100, 50}), &window);
    // Grown by the outset of 16 on every side this becomes (84, 59, 132, 82), the area the layer
    // has to cover below: 100 - 16, 75 - 16, 100 + 32 and 50 + 32.
    halo->setGeometry(100, 75, 100, 50);
    window.show();
    EXPECT_EQ(halo->presence(), 0.0);
    EXPECT_EQ(halo->currentPainter(), std::nullopt);
    // The layer exists even while there is no painter. An assert, because the lines below
    // dereference it.
    ASSERT_NE(halo->layer(), nullptr);
    EXPECT_EQ(halo->layer()->objectName(), "speaking-halo");
    EXPECT_FALSE(anyPainted(layerImage(halo->layer())));
    // The layer lies under the child, reaching beyond it, and lets the pointer through.
    EXPECT_TRUE(halo->layer()->geometry().contains(QRect(84, 59, 132, 82)));
    EXPECT_TRUE(halo->layer()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(LobedHalo, ActiveAtCreationIsFullyPresentAndFadesOut) {
    QWidget window;
    window.resize(300, 200);
    auto* halo = new LobedHalo({.active = true, .outset = 16, .strength = 0.26, .presenceMs = 40},
                               childOf({100, 50}), &window);
    halo->setGeometry(100, 75, 100, 50);
    window.show();
    EXPECT_EQ(halo->presence(), 1.0);
    ASSERT_TRUE(halo->currentPainter().has_value());
    // At full presence the opacity is the whole strength.
    EXPECT_DOUBLE_EQ(halo->currentPainter()->opacity, 0.26);
    EXPECT_EQ(halo->currentPainter()->color, 0xFF16D488u);
    EXPECT_TRUE(anyPainted(layerImage(halo->layer())));
    halo->setActive(false);
    // The fade needs a running event loop, which this macro provides; 2000 ms is ample for the
    // configured 40.
    QTRY_COMPARE_WITH_TIMEOUT(halo->presence(), 0.0, 2000);
    EXPECT_EQ(halo->currentPainter(), std::nullopt);
    halo->setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(halo->presence(), 1.0, 2000);
}

TEST(LobedHalo, ReducedMotionHoldsThePhase) {
    LobedHalo halo({.active = true, .pulseMs = 50, .reduceMotion = [] { return true; }}, childOf({80, 40}));
    // The pulse runs on; only the painted phase holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return halo.pulse() > 0; }, 10'000));
    ASSERT_TRUE(halo.currentPainter().has_value());
    // Read after the pulse has left zero, so the fixed value cannot come from a pulse that had not
    // started.
    EXPECT_EQ(halo.currentPainter()->phase, 0.25);
}

// Without a hook of its own the halo follows the desktop's setting on its window.
TEST(LobedHalo, WithoutAHookTheWindowsReducedMotionHoldsThePhase) {
    QWidget window;
    Notifier<bool> reduced(true);
    ReducedMotionScope::install(&window, &reduced);
    auto* halo = new LobedHalo({.active = true, .pulseMs = 50}, childOf({80, 40}), &window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return halo->pulse() > 0; }, 10'000));
    ASSERT_TRUE(halo->currentPainter().has_value());
    EXPECT_EQ(halo->currentPainter()->phase, 0.25);
    // Clearing the setting must free the phase of the existing halo. The next check waits, because
    // the phase moves on only as time passes.
    reduced.set(false);
    QTRY_VERIFY_WITH_TIMEOUT(halo->currentPainter()->phase != 0.25, 2000);
}

}  // namespace
}  // namespace tarvello::app

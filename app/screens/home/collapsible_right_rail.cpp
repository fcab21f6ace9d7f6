/*
 * Keeps one body widget inside the rail and replaces it whole when something it depends on
 * changes. A new configuration, a collapse choice and a language change all end in rebuild(),
 * which asks collapsed() which of the two forms to build. The buttons it makes call
 * setCollapsed(), which records the choice and comes back to rebuild(). Painting adds only the
 * edge line of the collapsed form.
 */
#include "screens/home/collapsible_right_rail.hpp"

#include "l10n/app_localizations.hpp"
#include "screens/home/shell_controls.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/tv_text.hpp"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

using tokens::color;

namespace {

// The collapsed label, upper case, a quarter turn counter-clockwise in a 120-high box.
class RotatedLabel final : public QWidget {
  public:
    explicit RotatedLabel(QString text) : text_(std::move(text)) { setFixedSize(44, 120); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(tokens::tvMonoStyle().withSize(11).withWeight(600).withLetterSpacing(1.2).font());
        p.setPen(color(tokens::schemeOf(this).onSurfaceVariant));
        // With the origin at the centre and the axes turned, the 120 by 20 text box covers x 12 to
        // 32 and y 0 to 120 of the widget, and the text reads from bottom to top.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(-90);
        p.drawText(QRectF(-60, -10, 120, 20), Qt::AlignCenter,
                   localeUpperCase(textLocaleOf(this).bcp47Name(), text_));
    }

  private:
    QString text_;
};

}  // namespace

CollapsibleRightRail::CollapsibleRightRail(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("right-rail"));
    // rebuild() adds the body through layout(), so the layout has to exist before the first call.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void CollapsibleRightRail::setConfig(Config config) {
    // override_ is left alone: a choice already made beats the new initiallyCollapsed, which
    // counts only while there is none.
    config_ = std::move(config);
    rebuild();
}

void CollapsibleRightRail::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The content is built again in the new language on the next turn: the event is still on its
    // way to the widgets a rebuild retires.
    if (event->type() == QEvent::LanguageChange) QTimer::singleShot(0, this, [this] { rebuild(); });
}

void CollapsibleRightRail::setCollapsed(bool collapsed) {
    override_ = collapsed;
    rebuild();
}

void CollapsibleRightRail::rebuild() {
    // The tap handlers below get here from inside a button of the old body, so that body goes to
    // retireWidget(); a plain delete would destroy the button while its callback is still running.
    retireWidget(body_);
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setSpacing(0);
    if (collapsed()) {
        body_->setObjectName(QStringLiteral("right-rail-collapsed"));
        setFixedWidth(44);
        // The left margin of 1 keeps the controls off the line paintEvent() draws at x 0.
        column->setContentsMargins(1, 8, 0, 8);
        column->addWidget(
            new ShellIconButton({.glyph = ShellGlyph::chevronLeft,
                                 .size = 36,
                                 .iconSize = 18,
                                 .tooltipText = [](const AppLocalizations& t) { return t.captureExpand(); },
                                 .key = QStringLiteral("right-rail-expand"),
                                 .onTap = [this] { setCollapsed(false); }}),
            0, Qt::AlignHCenter);
        column->addSpacing(8);
        const QString label =
            config_.collapsedLabel.isEmpty() ? shellTexts(this).commonPreview() : config_.collapsedLabel;
        // The eye only marks what the rail holds; it is named by the rail's own label.
        auto* preview =
            new ShellIconButton({.glyph = ShellGlyph::preview, .size = 24, .iconSize = 18, .tooltip = label});
        preview->setEnabled(false);
        column->addWidget(preview, 0, Qt::AlignHCenter);
        column->addWidget(new RotatedLabel(label), 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        body_->setObjectName(QStringLiteral("right-rail-expanded"));
        setFixedWidth(config_.expandedWidth);
        column->setContentsMargins(0, 0, 0, 0);
        if (config_.showCollapseButton)
            column->addWidget(
                new ShellIconButton(
                    {.glyph = ShellGlyph::chevronRight,
                     .size = 36,
                     .iconSize = 18,
                     .tooltipText = [](const AppLocalizations& t) { return t.captureCollapse(); },
                     .key = QStringLiteral("right-rail-collapse"),
                     .onTap = [this] { setCollapsed(true); }}),
                0, Qt::AlignRight | Qt::AlignTop);
        // The builder runs on each expanded rebuild, not once per configuration, so collapsing and
        // expanding again asks it for the content anew.
        if (config_.builder) column->addWidget(config_.builder(body_, [this] { setCollapsed(true); }), 1);
        // Content that does not fill the height sits at the top, under the button.
        column->addStretch(0);
    }
    layout()->addWidget(body_);
    body_->show();
    // The edge line depends on the collapse state, so the rail itself is repainted too.
    update();
}

void CollapsibleRightRail::paintEvent(QPaintEvent*) {
    if (!collapsed()) return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, 1, height()), color(tokens::schemeOf(this).outlineVariant));
}

}  // namespace tarvello::app

#include "widgets/word_coach/practice_word_header.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "data/prosody/stress/orthographic_stress.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/reading_aid_ruby.hpp"
#include "widgets/window_size_class.hpp"
#include "widgets/word_coach/practice_ipa_lines.hpp"
#include "widgets/word_coach/practice_recording_notices.hpp"

namespace tarvello::app {

namespace {

bool practiceHoldsWhiteSpace(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

// --- the word -------------------------------------------------------------------------------------

PracticeWordText::PracticeWordText(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), font_(config_.style.font()) {
    setObjectName(QStringLiteral("practice-word"));
    setAccessibleName(config_.text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PracticeWordText::Laid PracticeWordText::layoutAt(int width) const {
    Laid laid;
    const QFontMetricsF m(font_);
    const double w = std::max(width, 1);
    if (config_.scaleToOneLine) {
        const double natural = m.horizontalAdvance(config_.text);
        laid.lines = {config_.text};
        laid.scale = natural > w ? w / natural : 1.0;
        return laid;
    }
    QTextLayout layout(config_.text, font_);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> spans;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(w);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const int limit = config_.maxLines > 0 ? config_.maxLines : int(spans.size());
    for (int i = 0; i < spans.size() && i < limit; ++i) {
        const bool last = i == limit - 1 && spans.size() > limit;
        // The last allowed line ends in an ellipsis when text is left over.
        const QString text = last
                                 ? TvText::elidedAtWord(QFontMetrics(font_),
                                                        config_.text.mid(spans[i].first).simplified(), int(w))
                                 : config_.text.mid(spans[i].first, spans[i].second).trimmed();
        laid.lines.append(text);
    }
    if (laid.lines.isEmpty()) laid.lines = {QString()};
    return laid;
}

int PracticeWordText::lineCountAt(int width) const {
    return int(layoutAt(width).lines.size());
}

double PracticeWordText::scaleAt(int width) const {
    return layoutAt(width).scale;
}

QSize PracticeWordText::sizeHint() const {
    const QFontMetricsF m(font_);
    const int natural = qCeil(m.horizontalAdvance(config_.text));
    return {natural, heightForWidth(natural)};
}

QSize PracticeWordText::minimumSizeHint() const {
    return {0, heightForWidth(std::max(width(), 1))};
}

int PracticeWordText::heightForWidth(int width) const {
    const Laid laid = layoutAt(width);
    return qCeil(config_.style.lineHeightPx() * laid.scale * laid.lines.size());
}

void PracticeWordText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Laid laid = layoutAt(width());
    QFont f = font_;
    if (laid.scale < 1) f.setPixelSize(std::max(1, int(std::floor(config_.style.size * laid.scale))));
    p.setFont(f);
    p.setPen(QColor::fromRgba(tokens::schemeOf(this).onSurface));
    const double lineHeight = config_.style.lineHeightPx() * laid.scale;
    for (int i = 0; i < laid.lines.size(); ++i)
        p.drawText(QRectF(0, i * lineHeight, width(), lineHeight), Qt::AlignCenter, laid.lines[i]);
}

// --- the header -----------------------------------------------------------------------------------

tokens::TvTextStyle PracticeWordHeader::wordStyleFor(double fontSize) {
    return tokens::TvTextStyle{tokens::kFamilyGeist, fontSize, 800, 0, 1.05};
}

double PracticeWordHeader::fontSizeFor(const QString& word, bool expanded, bool dense) {
    if (!practiceHoldsWhiteSpace(word.trimmed())) return expanded ? 40 : 34;
    if (expanded) return dense ? 28 : 40;
    return dense ? 18 : 22;
}

PracticeWordHeader::PracticeWordHeader(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("practice-word-header"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    expanded_ = windowSizeClassOf(this) == WindowSizeClass::expanded;
    build();
    watcher_ = new WindowWidthWatcher(this, [this] {
        const bool expanded = windowSizeClassOf(this) == WindowSizeClass::expanded;
        if (expanded == expanded_) return;
        expanded_ = expanded;
        build();
    });
}

PracticeWordHeader::~PracticeWordHeader() = default;

void PracticeWordHeader::build() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    word_ = nullptr;
    stress_ = nullptr;
    ipa_ = nullptr;

    const QString word = config_.word.trimmed();
    const bool phrase = practiceHoldsWhiteSpace(word);
    fontSize_ = config_.fontSize.value_or(fontSizeFor(word, expanded_, config_.dense));
    const tokens::TvTextStyle style = wordStyleFor(fontSize_);

    const QString target = config_.targetIpa.trimmed();
    const QString heard = config_.heardIpa.value_or(QString()).trimmed();
    shownHeard_ = heard;
    if (config_.locale && !heard.isEmpty())
        shownHeard_ =
            QString::fromStdString(decoderWitnessIpaEvidence(heard.toStdString(), target.toStdString(),
                                                             config_.locale->toStdString())
                                       .heardIpaForDisplay());

    // The stress line and the word: one block.
    auto* block = new QWidget(this);
    block->setObjectName(config_.contentKey.isEmpty() ? QStringLiteral("practice-word-block")
                                                      : config_.contentKey);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(0);
    if (config_.showStress) {
        const int t = orthographicStressIndex(target, word);
        const int h = shownHeard_.isEmpty() ? -1 : orthographicStressIndex(shownHeard_, word);
        StressAccentOverlay::Config s;
        s.text = word;
        s.style = style;
        if (t >= 0) s.targetIndex = t;
        if (h >= 0 && h != t) s.heardIndex = h;
        s.reserve = true;
        s.height = 0.65 * fontSize_;
        stress_ = new StressAccentOverlay(std::move(s), block);
        stress_->setObjectName(QStringLiteral("practice-word-stress"));
        blockColumn->addWidget(stress_);
    }
    PracticeWordText::Config w{.text = word, .style = style};
    if (!config_.fontSize) {
        if (!expanded_ && phrase && word.size() < 33)
            w.scaleToOneLine = true;
        else
            w.maxLines = phrase ? 4 : 2;
    }
    word_ = new PracticeWordText(std::move(w), block);
    blockColumn->addWidget(word_);
    column_->addWidget(block);

    if (!target.isEmpty()) {
        column_->addSpacing(expanded_ ? 8 : 4);
        ipa_ = new PracticeIpaLines({target, shownHeard_, config_.locale.value_or(QString())}, this);
        column_->addWidget(ipa_, 0, Qt::AlignHCenter);
    }
    switch (config_.recordingQuality) {
        case RecordingQuality::ok:
            break;
        case RecordingQuality::silent:
            column_->addSpacing(8);
            column_->addWidget(new NoSoundNotice({config_.settings, config_.devices}, this));
            break;
        case RecordingQuality::clipped:
        case RecordingQuality::tooQuiet:
        case RecordingQuality::unreadable:
            column_->addSpacing(8);
            column_->addWidget(new RecordingIssueChip(config_.recordingQuality, this), 0, Qt::AlignHCenter);
            break;
    }
}

}  // namespace tarvello::app

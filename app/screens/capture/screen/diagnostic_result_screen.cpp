#include "screens/capture/screen/diagnostic_result_screen.hpp"

#include "engine/scoring/mastery/diagnostic_provider.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "l10n/localization.hpp"
#include "screens/home/routed_shell.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QVBoxLayout>
#include "util/core/typed_children.hpp"

namespace tarvello::app {

QString diagnosticOverallText(const AppLocalizations& t, const DiagnosticResult& result) {
    if (!result.overallScore) return t.diagnosticNoScores();
    return t.diagnosticOverall(*result.overallScore);
}

QString diagnosticChipLabel(const DiagnosticSoundResult& sound) {
    return QStringLiteral("/%1/ · %2").arg(sound.phoneme).arg(sound.averageScore);
}

std::optional<QRgb> diagnosticChipFill(const DiagnosticSoundResult& sound, const QString& language,
                                       FeedbackTolerance tolerance) {
    if (sound.sampleCount <= 0) return std::nullopt;
    const auto profile = FeedbackDisplayProfile::forLanguage(language.toStdString(), tolerance);
    switch (phonemeVisualForScore(sound.averageScore, profile.thresholds)) {
        case PhonemeVisual::good:
            return FeedbackPalette::fill(FeedbackKind::ok);
        case PhonemeVisual::near:
            return FeedbackPalette::fill(FeedbackKind::near);
        case PhonemeVisual::off:
            return FeedbackPalette::fill(FeedbackKind::off);
        case PhonemeVisual::unscored:
            break;
    }
    return FeedbackPalette::fill(FeedbackKind::muted);
}

QStringList diagnosticFocusSymbols(const DiagnosticResult& result) {
    QStringList out;
    for (const DiagnosticSoundResult& s : result.focusSounds()) out << s.phoneme;
    return out;
}

namespace {

constexpr QRgb kChipInk = 0xFF1B1A17;  // the verdict fills are pale in both themes

// One sound: its symbol and score on the verdict fill of its score.
class SoundChip final : public QWidget {
  public:
    SoundChip(QString label, std::optional<QRgb> fill, QWidget* parent)
        : QWidget(parent), label_(std::move(label)), fill_(fill) {
        setObjectName(QStringLiteral("diagnostic-sound-chip"));
        setAccessibleName(label_);
        font_ = tokens::tvIpaStyle().withSize(14).withWeight(600).font();
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    const QString& label() const { return label_; }
    QSize sizeHint() const override {
        const QFontMetrics m(font_);
        return {m.horizontalAdvance(label_) + 24, m.height() + 14};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto& scheme = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, QColor::fromRgba(fill_.value_or(scheme.surfaceContainerHighest)));
        p.setPen(QColor::fromRgba(fill_ ? kChipInk : scheme.onSurface));
        p.setFont(font_);
        p.drawText(rect(), Qt::AlignCenter, label_);
    }

  private:
    QString label_;
    std::optional<QRgb> fill_;
    QFont font_;
};

QWidget* soundGroup(const QString& title, const QString& key, const QList<DiagnosticSoundResult>& sounds,
                    const QString& language, FeedbackTolerance tolerance, QWidget* parent) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        new TvText({.text = title, .style = tokens::tvThemeOf(parent).text.titleMedium.withWeight(700)}));
    auto* chips = new QWidget;
    chips->setObjectName(key + QStringLiteral("-chips"));
    auto* flow = new FlowLayout(chips, 8, 8, false);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const DiagnosticSoundResult& s : sounds)
        flow->addWidget(
            new SoundChip(diagnosticChipLabel(s), diagnosticChipFill(s, language, tolerance), chips));
    column->addWidget(chips);
    auto* card = new TvCard({.key = key}, body, parent);
    return card;
}

QStringList chipLabelsIn(const QWidget* root, const QString& key) {
    QStringList out;
    const auto* chips = root ? root->findChild<QWidget*>(key + QStringLiteral("-chips")) : nullptr;
    if (!chips) return out;
    for (const SoundChip* c : childrenOfType<SoundChip>(chips, Qt::FindDirectChildrenOnly)) out << c->label();
    return out;
}

}  // namespace

DiagnosticResultScreen::DiagnosticResultScreen(Config config, QWidget* parent)
    : QScrollArea(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("diagnostic-result-screen"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    if (config_.settings)
        toleranceSub_ =
            config_.settings->feedbackTolerance.listen([this](const FeedbackTolerance&) { rebuild(); });
    rebuild();
}

QStringList DiagnosticResultScreen::focusChipLabels() const {
    return chipLabelsIn(page_, QStringLiteral("diagnostic-focus-sounds"));
}

QStringList DiagnosticResultScreen::goodChipLabels() const {
    return chipLabelsIn(page_, QStringLiteral("diagnostic-good-sounds"));
}

void DiagnosticResultScreen::rebuild() {
    const FeedbackTolerance tolerance =
        config_.settings ? config_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto& theme = tokens::tvThemeOf(this);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("diagnostic-result-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);
    column->addWidget(new TvText({.text = AppLocalizations::of(this).diagnosticResultTitle(),
                                  .style = theme.text.headlineLarge.withWeight(800)}));
    auto* overall = new TvText({.text = diagnosticOverallText(AppLocalizations::of(this), config_.result),
                                .style = theme.text.titleMedium,
                                .color = onSurfaceVariant(),
                                .wrap = true});
    overall->setObjectName(QStringLiteral("diagnostic-overall"));
    column->addWidget(overall);

    const QStringList focus = diagnosticFocusSymbols(config_.result);
    std::function<void()> onPractice;
    if (!focus.isEmpty())
        onPractice = [this, focus] {
            if (config_.onPracticeFocus) config_.onPracticeFocus(focus);
        };
    practice_ = new TvButton({.onPressed = std::move(onPractice),
                              .label = texts.commonPracticeFocus(),
                              .kind = TvButtonKind::primary,
                              .size = TvButtonSize::lg,
                              .prefixIcon = TvIcon::bolt,
                              .shrinkWrap = true,
                              .key = QStringLiteral("diagnostic-practice-focus")});
    column->addWidget(practice_, 0, Qt::AlignLeft);
    column->addSpacing(8);
    const QString language = config_.result.language;
    column->addWidget(soundGroup(texts.diagnosticFocusSounds(), QStringLiteral("diagnostic-focus-sounds"),
                                 config_.result.focusSounds(), language, tolerance, page));
    column->addWidget(soundGroup(texts.diagnosticGoodSounds(), QStringLiteral("diagnostic-good-sounds"),
                                 config_.result.goodSounds(), language, tolerance, page));
    column->addStretch(1);
    if (QWidget* old = takeWidget()) old->deleteLater();
    setWidget(page);
    page_ = page;
}

DiagnosticThresholds diagnosticThresholdsFor(const QString& language, FeedbackTolerance tolerance) {
    const auto profile = FeedbackDisplayProfile::forLanguage(language.toStdString(), tolerance);
    DiagnosticThresholds t;
    t.goodMin = profile.thresholds.goodScore;
    t.improvingMin = profile.thresholds.nearScore;
    t.minSamples = 1;
    return t;
}

QFuture<bool> openDiagnosticResult(const DiagnosticRouting& routing, const QString& language,
                                   const QList<PhonemeAlignment>& alignments) {
    if (alignments.isEmpty() || !routing.openLibrary || !routing.show || !routing.context)
        return QtFuture::makeReadyFuture(false);
    const FeedbackTolerance tolerance =
        routing.settings ? routing.settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
    const DiagnosticThresholds thresholds = diagnosticThresholdsFor(language, tolerance);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> out = promise->future();
    auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    QFuture<std::shared_ptr<ErrorLibrary>> opening;
    try {
        opening = routing.openLibrary();
    } catch (...) {
        fail(std::current_exception());
        return out;
    }
    QObject* loop = QCoreApplication::instance();
    onCanceledOn(
        thenOn(opening, loop,
               [=](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
                   std::shared_ptr<ErrorLibrary> library;
                   try {
                       opened.waitForFinished();  // rethrows the open's failure
                       if (opened.resultCount() == 0 || !opened.result())
                           throw std::runtime_error("The learner's database could not be opened");
                       library = opened.result();
                   } catch (...) {
                       return fail(std::current_exception());
                   }
                   auto provider = std::make_shared<DiagnosticProvider>(library);
                   QFuture<DiagnosticResult> saving;
                   try {
                       saving = provider->saveResultFromAlignments(alignments, language, thresholds);
                   } catch (...) {
                       saving = QtFuture::makeExceptionalFuture<DiagnosticResult>(std::current_exception());
                   }
                   onCanceledOn(
                       thenOn(saving, loop,
                              [=](QFuture<DiagnosticResult> saved) {
                                  auto result = std::make_shared<std::optional<DiagnosticResult>>();
                                  std::exception_ptr error;
                                  try {
                                      saved.waitForFinished();
                                      if (saved.resultCount() == 0)
                                          throw std::runtime_error("The diagnostic result was not saved");
                                      *result = saved.result();
                                  } catch (...) {
                                      error = std::current_exception();
                                  }
                                  (void)provider;
                                  // The library closes only after the save is over, whatever its outcome.
                                  thenOn(library->close(), loop, [=](QFuture<void>) {
                                      if (error) return fail(error);
                                      if (!routing.context) {
                                          promise->addResult(false);
                                          return promise->finish();
                                      }
                                      // Built under the capture screen, whose scopes give its texts and
                                      // theme, until shown.
                                      bool shown = false;
                                      try {
                                          auto* page = new DiagnosticResultScreen(
                                              {.result = **result,
                                               .onPracticeFocus =
                                                   [practice = routing.practice,
                                                    language](const QStringList& sounds) {
                                                       if (practice && !sounds.isEmpty())
                                                           practice(sounds, language);
                                                   },
                                               .settings = routing.settings},
                                              routing.context);
                                          shown = routing.show(page);
                                          if (!shown) delete page;
                                      } catch (...) {
                                          return fail(std::current_exception());
                                      }
                                      promise->addResult(shown);
                                      promise->finish();
                                  });
                              }),
                       loop, [library, fail] {
                           // A save that never answered still closes the library and fails the opening.
                           library->close();
                           fail(std::make_exception_ptr(
                               std::runtime_error("The diagnostic result was not saved")));
                       });
               }),
        loop, [fail] {
            fail(std::make_exception_ptr(std::runtime_error("The learner's database could not be opened")));
        });
    return out;
}

void startDiagnosticPractice(const QStringList& sounds, const QString& language, const DrillRouting& routing,
                             QObject* context) {
    if (sounds.isEmpty() || !context || !routing.loadCatalog || !routing.openDrill) return;
    QFuture<DrillCatalog> loading;
    try {
        loading = routing.loadCatalog(drillContentLanguage(language));
    } catch (...) {
        return;
    }
    QPointer<QObject> alive(context);
    const QString first = sounds.first();
    onFailedOn(thenOn(loading, context,
                      [alive, open = routing.openDrill, first](const DrillCatalog& catalog) {
                          if (alive) open(first, catalog);
                      }),
               context, [] {});
}

std::function<QFuture<bool>(const QString& language, const StitchedResult& result)> shellDiagnosticOpener(
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary, SettingsStore* settings,
    std::function<QWidget*()> screen, std::function<DrillRouting()> drill) {
    return [openLibrary, settings, screen, drill](const QString& language, const StitchedResult& result) {
        DiagnosticRouting routing;
        routing.openLibrary = openLibrary;
        routing.settings = settings;
        routing.context = screen ? screen() : nullptr;
        routing.show = [screen](QWidget* page) {
            QWidget* from = screen ? screen() : nullptr;
            if (!from || !ShellNavigator::of(from)) return false;
            (void)pushShellScreen(from, NavItem::capture, page);
            return true;
        };
        routing.practice = [screen, drill](const QStringList& sounds, const QString& language) {
            QWidget* from = screen ? screen() : nullptr;
            if (from && drill) startDiagnosticPractice(sounds, language, drill(), from);
        };
        return openDiagnosticResult(routing, language, result.phonemeAlignments);
    };
}

}  // namespace tarvello::app

#pragma once

// A window with the App's theme and English catalogue installed, as the drill cards find them in
// the running App; and a scored drill take of five /θ/ rows.

#include "engine/review/drill_scoring.hpp"
#include "l10n/localization.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/capture_log/capture_log.hpp"

#include <QCoreApplication>
#include <utility>

namespace tarvello::app::drill_testing {

class DrillStage final : public tokens::GalleryStage {
  public:
    explicit DrillStage(tokens::Brightness b = tokens::Brightness::light, int width = 900)
        : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

// A synthesizer whose renders never finish: the reference lanes stay "rendering".
inline std::shared_ptr<NativeSynthesizer> pendingSynthesizer() {
    static auto transport = std::make_shared<testing_support::FakeSynthesisTransport>();
    return std::make_shared<NativeSynthesizer>(transport, CaptureLog::instance());
}

inline DrillSentence thinkSentence() {
    return {.id = QStringLiteral("th-1"),
            .text = QStringLiteral("I think three things"),
            .ipa = QString::fromUtf8("aɪ θˈɪŋk θɹˈiː θˈɪŋz"),
            .targetPhonemes = {QString::fromUtf8("θ")}};
}

inline DrillScoreRow row(const char* word, int score, viz::PhoSegKind kind, DrillNote note = {}) {
    return {.phoneme = QString::fromUtf8("θ"),
            .word = QString::fromUtf8(word),
            .note = std::move(note),
            .score = score,
            .kind = kind};
}

inline DrillScoreModel thinkModel() {
    DrillScoreModel m;
    m.overall = 72;
    m.rows = {row("think", 91, viz::PhoSegKind::ok, {DrillNoteKind::landed}),
              row("three", 50, viz::PhoSegKind::off, {DrillNoteKind::heardFor, "s", "/θ/"}),
              row("things", 74, viz::PhoSegKind::near, {DrillNoteKind::close})};
    m.expectedSegs = segsFromSentence(thinkSentence(), QString::fromUtf8("θ"));
    m.userSegs = m.expectedSegs;
    return m;
}

inline void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

}  // namespace tarvello::app::drill_testing

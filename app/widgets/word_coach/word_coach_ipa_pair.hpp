#pragma once

// The pair of IPA lines under a coached word: the target pronunciation on top and what was heard
// below, each a phonetic diff line whose differing phones stand out; for Mandarin the target's
// pinyin-to-IPA line once the lexicon is there; optionally the learner's native-script
// transliteration under each line; and "Stress not measured" on the heard line when the word's
// stress could not be measured.

#include <QList>
#include <QWidget>

#include "engine/word_coach/word_coach_data.hpp"
#include "util/core/notifier.hpp"

class QVBoxLayout;

namespace tarvello::app {

class PhoneticDiffLine;
struct PhoneticDiffLineConfig;

class WordCoachIpaPair final : public QWidget {
  public:
    struct Config {
        WordCoachDataPtr data;
        bool showTransliteration = false;  // the learner reads the transcript form
        double scale = 1.0;                // 1.0 in the word coach header, 0.72 in the correction header
        bool operator==(const Config&) const = default;
    };

    explicit WordCoachIpaPair(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    // The lines as drawn (target first), for tests and accessibility.
    QString targetText() const;
    QString heardText() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void build();
    void _build();
    PhoneticDiffLine* _coloredIpa(const PhoneticDiffLineConfig& config, const QString& key);
    QWidget* _stressTooltip(QWidget* heardLine, bool notMeasured);
    QString _languageOf() const;

    Config config_;
    QVBoxLayout* column_ = nullptr;
    PhoneticDiffLine* target_ = nullptr;
    PhoneticDiffLine* heard_ = nullptr;
    Subscription lexicon_;
};

}  // namespace tarvello::app

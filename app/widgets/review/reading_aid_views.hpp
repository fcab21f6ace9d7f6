#pragma once

// The views of the reading aids: the gate that decides whether a text's language has an aid
// and whether the learner wants it, and rebuilds its content when the setting or the aid's
// data change; the drop-in text with readings above it; and the switch that turns the aid
// on and off, with a pinyin sample in the take view menu.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "reading_aid/reading_aid.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class SettingsStore;

class ReadingAidGate final : public QWidget {
  public:
    // Called on every rebuild with the provider, or null where no aid applies or it is off.
    using Builder = std::function<QWidget*(const ReadingAidProvider*)>;
    struct Config {
        QString languageCode;
        // Given: the gate ignores the setting, on when true.
        std::optional<bool> force;
        // The store whose "settings.readingAidEnabled" the gate follows; none: on.
        SettingsStore* store = nullptr;
        Builder builder;
    };
    explicit ReadingAidGate(Config config, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    // What the builder received last.
    const ReadingAidProvider* provider() const { return provider_; }

  private:
    void rebuild();
    void followData(const ReadingAidProvider* provider);

    Config config_;
    QPointer<QWidget> content_;
    const ReadingAidProvider* provider_ = nullptr;
    std::vector<Subscription> subscriptions_;
    Subscription data_;
    bool followsLexicon_ = false;
    bool furiganaAwaited_ = false;
};

// A text with its readings above it when its language has an aid and the learner wants it;
// otherwise the plain text in the same style.
struct ReadingAidTextConfig {
    QString text;
    QString languageCode;
    tokens::TvTextStyle style;
    int maxLines = 0;  // 0: any number
    bool softWrap = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::optional<bool> force;
    double readingScale = 0.55;
    double maxReadingSize = 13;
    SettingsStore* store = nullptr;
};
ReadingAidGate* makeReadingAidText(ReadingAidTextConfig config, QWidget* parent = nullptr);

// The reading-aid switch for the practice language; nothing without a store or an aid.
class ReadingAidToggle final : public QWidget {
  public:
    ReadingAidToggle(SettingsStore* store, bool preview, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    void rebuild();

    SettingsStore* store_;
    bool preview_;
    QPointer<QWidget> body_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tarvello::app

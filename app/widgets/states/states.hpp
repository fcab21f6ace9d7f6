#pragma once

// Layout states screens share: the placeholder of an empty list (EmptyState), the
// placeholder while loading (LoadingState), a scrolling body with its action bar kept
// below it (StickyActionScaffold) and a horizontal shelf whose edges fade where more
// cards lie beyond (ShelfEdgeFade). Texts arrive localised from the caller.

#include "widgets/tv_card.hpp"
#include "widgets/tv_icons.hpp"

#include <QScrollArea>

#include <optional>

namespace tarvello::app {

class EmptyState final : public QWidget {
  public:
    struct Config {
        QString title;
        QString message;
        std::optional<TvIcon> icon;
        QString key;
    };
    static constexpr int kMaxWidth = 460;
    explicit EmptyState(Config config, QWidget* parent = nullptr);
    TvCard* card() const { return card_; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    TvCard* card_;
    QScrollArea* scroll_;
};

class LoadingState final : public QWidget {
  public:
    struct Config {
        QString message;
        QString key;
    };
    explicit LoadingState(Config config, QWidget* parent = nullptr);
};

class StickyActionScaffold final : public QWidget {
  public:
    struct Config {
        int gap = 12;
        QMargins padding{0, 0, 0, 0};
        QString scrollKey;
        QString actionKey;
        // Set when the scaffold itself stands in a scrolling parent: the body then
        // has no scroll view of its own.
        bool unboundedHeight = false;
    };
    StickyActionScaffold(Config config, QWidget* body, QWidget* action, QWidget* parent = nullptr);
    QScrollArea* scrollView() const { return scroll_; }
    QWidget* action() const { return action_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    int bodyHeight(int width) const;
    Config config_;
    QWidget* bodyBox_;
    QScrollArea* scroll_ = nullptr;
    QWidget* action_;
};

class ShelfEdgeFade final : public QWidget {
  public:
    struct Config {
        double fadeWidth = 28;
        QString key;
    };
    // `list` is the horizontally scrolling shelf (owned by this control).
    ShelfEdgeFade(Config config, QScrollArea* list, QWidget* parent = nullptr);
    bool fadeStart() const { return fadeStart_; }
    bool fadeEnd() const { return fadeEnd_; }
    QScrollArea* list() const { return list_; }
    // The gradient stops s1 and s2 of the mask for the current flags and width.
    std::pair<double, double> maskStops() const;
    int rebuilds() const { return rebuilds_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sync();
    Config config_;
    QScrollArea* list_;
    bool fadeStart_ = false;
    bool fadeEnd_ = false;
    int rebuilds_ = 0;
    QWidget* overlay_ = nullptr;
};

}  // namespace tarvello::app

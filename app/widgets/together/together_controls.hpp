#pragma once

// The Together screen's small shared controls: the segment switch, the empty-state block
// and the status pill of an invitation. Stateless apart from the switch's animation; texts
// arrive localised from the caller.

#include "widgets/together/social_icons.hpp"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace tarvello::app {

class TvText;

// A pill-shaped switch with one equal-width tab per segment; the selected tab is filled
// with the on-surface colour. A tap reports its segment, also when it is already selected.
class TogetherSegmentControl final : public QWidget {
  public:
    struct Segment {
        QString name;  // the segment's qualified name ("TogetherSegment.week"): its key's tail
        QString label;
    };
    struct Config {
        QList<Segment> segments;
        int selected = 0;
        std::function<void(int)> onChanged;
    };
    explicit TogetherSegmentControl(Config config, QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return config_.selected; }
    QWidget* tab(int index) const { return tabs_.value(index); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    QRectF tabRect(double index) const;
    Config config_;
    QList<QWidget*> tabs_;
    QVariantAnimation* slide_;
    double shownAt_ = 0;
};

// A centred block: the icon at 32, the title and the body.
class TogetherEmptyState final : public QWidget {
  public:
    struct Config {
        SocialIcon icon = SocialIcon::people;
        QString title;
        QString body;
        QString key;
    };
    explicit TogetherEmptyState(Config config, QWidget* parent = nullptr);
    TvText* titleText() const { return title_; }
    TvText* bodyText() const { return body_; }

  private:
    TvText* title_;
    TvText* body_;
};

// Neutral takes the on-surface colour, positive the primary, muted on-surface-variant.
enum class TogetherPillTone { neutral, positive, muted };

class TogetherStatusPill final : public QWidget {
  public:
    TogetherStatusPill(QString label, TogetherPillTone tone, QWidget* parent = nullptr);
    const QString& label() const { return label_; }
    TogetherPillTone tone() const { return tone_; }
    QColor toneColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString label_;
    TogetherPillTone tone_;
};

}  // namespace tarvello::app

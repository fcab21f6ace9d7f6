#pragma once

// The Together destination: a sign-in invitation to a learner who is not connected, a handle
// picker to one without a social profile, and otherwise the Circle, Invites and This week
// segments. Everything is read from the social service of the nearest SocialScope and every
// change runs through it; the screen follows each of its notifications.

#include "util/core/subscription.hpp"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tarvello::app {

class SocialService;
class TogetherSegmentControl;
class TvCard;
class DesktopHeader;

namespace together {
class HandleSetupCard;
class CircleSegment;
class InvitesSegment;
class WeekSegment;
}  // namespace together

enum class TogetherSegment { circle, invites, week };

class TogetherScreen final : public QWidget {
  public:
    explicit TogetherScreen(QWidget* parent = nullptr);
    ~TogetherScreen() override;

    SocialService* service() const { return service_; }
    TogetherSegment segment() const { return segment_; }
    void selectSegment(TogetherSegment segment);
    // The program that opens invitation links (xdg-open); tests put a recorder here.
    void setUrlOpener(const QString& program) { opener_ = program; }
    const QString& urlOpener() const { return opener_; }

  protected:
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void bind();
    void buildFrame();
    void sync();
    void rebuildNotice();

    QPointer<SocialService> service_;
    Subscription listening_;
    TogetherSegment segment_ = TogetherSegment::circle;
    QString opener_ = QStringLiteral("xdg-open");
    DesktopHeader* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    TvCard* signedOut_ = nullptr;
    TogetherSegmentControl* segments_ = nullptr;
    QWidget* notice_ = nullptr;
    together::HandleSetupCard* setup_ = nullptr;
    together::CircleSegment* circle_ = nullptr;
    together::InvitesSegment* invites_ = nullptr;
    together::WeekSegment* week_ = nullptr;
};

}  // namespace tarvello::app

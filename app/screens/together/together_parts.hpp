#pragma once

// The pieces of the Together screen: its cards and segments and the small controls they
// share (labelled text field, switch, menu button). Private to the screen.

#include "services/account/social/social_records.hpp"
#include "widgets/together/social_icons.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QVBoxLayout;
class QLayout;

namespace tarvello::app {

class AppLocalizations;
class SocialService;
class TvButton;
class TvCard;
class TvText;
class TogetherScreen;

namespace together {

const AppLocalizations& texts(const QWidget* widget);
// A card with padding 20 and a column inside; `key` names it.
TvCard* newCard(QWidget* parent, const QString& key = {});
QVBoxLayout* cardColumn(TvCard* card);
TvText* heading(const QString& text, QWidget* parent);
TvText* bodyText(const QString& text, QWidget* parent, bool muted = true);
void clearLayout(QLayout* layout);

// A labelled one-line text field with an optional at-sign prefix, help and error lines.
class Field final : public QWidget {
  public:
    struct Config {
        QString label;
        QString hint;
        QString help;
        bool atPrefix = false;
        QString key;
    };
    explicit Field(Config config, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setText(const QString& text);
    void setError(const std::optional<QString>& error);
    std::optional<QString> error() const;

  private:
    QLineEdit* edit_;
    TvText* error_;
};

// An on/off switch.
class Switch final : public QAbstractButton {
  public:
    Switch(const QString& key, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// An icon button that opens a menu of entries.
class MenuButton final : public QWidget {
  public:
    using Entry = std::pair<QString, std::function<void()>>;
    MenuButton(const QString& key, std::function<std::vector<Entry>()> entries, QWidget* parent = nullptr);
    // Opens the menu (what a click does); the open menu is a child named "together-menu".
    void open();

  private:
    std::function<std::vector<Entry>()> entries_;
    SocialIconButton* button_;
};

class HandleSetupCard final : public QWidget {
  public:
    HandleSetupCard(SocialService* service, QWidget* parent = nullptr);
    // A different suggestion fills the fields that are still empty.
    void follow(const std::optional<HandleSuggestion>& suggestion);

  private:
    void save();
    SocialService* service_;
    Field* handle_;
    Field* name_;
    TvButton* save_;
    std::optional<HandleSuggestion> suggestion_;
    bool saving_ = false;
};

class CircleSegment final : public QWidget {
  public:
    CircleSegment(SocialService* service, QWidget* parent = nullptr);
    void follow(const SocialOverview& overview);

  private:
    void rebuildLists(const SocialOverview& overview);
    void send();
    void saveOwnHandle();
    void setEditing(bool editing);
    void syncPrivacy(const SocialProfile& profile);

    SocialService* service_;
    QVBoxLayout* lists_;        // incoming and partners cards
    QVBoxLayout* outgoingBox_;  // outgoing card
    // Add partner.
    Field* addHandle_;
    TvButton* sendButton_;
    TvText* addMessage_;
    bool sending_ = false;
    // Privacy and own handle.
    TvCard* privacy_;
    QWidget* ownRow_;
    QWidget* reading_;
    QWidget* editingBox_;
    TvText* ownHandle_;
    Field* editHandle_;
    Field* editName_;
    TvButton* editCancel_;
    TvButton* editSave_;
    Switch* rhythm_;
    Switch* discoverable_;
    bool editing_ = false;
    bool savingOwn_ = false;
    std::optional<SocialProfile> profile_;
    std::optional<SocialOverview> shownLists_;
};

class InvitesSegment final : public QWidget {
  public:
    InvitesSegment(SocialService* service, TogetherScreen* screen, QWidget* parent = nullptr);
    void follow(const SocialOverview& overview);

  private:
    void create();
    void redeem();
    void setMessage(const std::optional<QString>& message);
    void setBusy(bool busy);
    void copyLink(const SocialInvite& invite);
    void openLink(const SocialInvite& invite);

    SocialService* service_;
    QPointer<TogetherScreen> screen_;
    TvText* left_;
    Field* note_;
    Field* email_;
    TvButton* create_;
    TvText* message_;
    QVBoxLayout* refillBox_;
    QVBoxLayout* sentBox_;
    Field* code_;
    TvButton* redeem_;
    bool busy_ = false;
    SocialOverview overview_;
    std::optional<SocialOverview> shown_;
};

class WeekSegment final : public QWidget {
  public:
    explicit WeekSegment(QWidget* parent = nullptr);
    void follow(const SocialOverview& overview);

  private:
    QVBoxLayout* rows_;
    std::optional<SocialOverview> shown_;
};

}  // namespace together
}  // namespace tarvello::app

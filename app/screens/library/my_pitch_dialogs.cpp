/*
 * Asks four small questions over a given widget and hands each answer back through a future. In
 * each, a builder fills the card with a header, a field, dropdown or text, and a row of buttons; a
 * button calls `close` with its answer, which completes the future. An empty optional stands for
 * no answer: the folder-name and move questions pass it on, while the delete and language
 * questions turn it into false or Edit. No code here writes to the store; the move question gets
 * new folders only through the callback it is given.
 */
#include "screens/library/my_pitch_dialogs.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/library/library_look.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// One pair of ARGB colours per mood: mint for naming and moving, red for deleting, amber for the
// language question.
const TvDialogTone kDialogMint{0xFFD8FBE8, 0xFF0E8A5A};
const TvDialogTone kDialogDanger{0xFFFFE0DC, 0xFFA8221E};
const TvDialogTone kDialogAmber{0xFFFFF1C9, 0xFF8A5D00};

// `over` and `parent` play different parts: the colour comes from the theme of the widget the
// dialog was opened on, while `parent` owns the label. The colour is written into the style sheet
// once, when the label is built.
QLabel* dialogText(const QString& text, QWidget* over, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:14px;")
                             .arg(libraryCss(QColor::fromRgba(tokens::schemeOf(over).onSurfaceVariant))));
    return label;
}

// Gives back two things, the content widget as the result and its layout through `layout`. Margins
// and spacing are zero, so the gaps in a dialog are explicit addSpacing calls and do not depend on
// the style.
QWidget* dialogColumn(QWidget* card, QVBoxLayout** layout) {
    auto* content = new QWidget(card);
    *layout = new QVBoxLayout(content);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(0);
    return content;
}

}  // namespace

// Return and the action button share one path, so both trim the text and both treat a blank field
// as no answer. Cancel answers none as well, so a caller cannot tell a blank name from a cancelled
// dialog. Creating and renaming use the same dialog; they differ in title, action label and
// initial text.
QFuture<std::optional<QString>> askPitchFolderName(QWidget* over, const QString& title,
                                                   const QString& actionLabel, const QString& initialValue) {
    const AppLocalizations& t = AppLocalizations::of(over);
    // The builder captures by reference, which holds only while this function is still running.
    // Whatever is kept for a later click or key press therefore captures by value, as `confirm`
    // and the Cancel handler do.
    return presentLibraryDialog<QString>(
        over, {.width = 420}, QStringLiteral("my-pitch-folder-name-dialog"),
        [&](QWidget* card, std::function<void(std::optional<QString>)> close) {
            QVBoxLayout* l = nullptr;
            QWidget* content = dialogColumn(card, &l);
            auto* header =
                new TvDialogHeader({.title = title, .tone = kDialogMint, .titleSize = 22}, content);
            l->addWidget(header);
            l->addSpacing(header->bottomGap());
            auto* field = new QLineEdit(initialValue, content);
            field->setObjectName(QStringLiteral("my-pitch-folder-name-field"));
            field->setPlaceholderText(t.myPitchFolderNameHint());
            field->setMinimumHeight(40);
            l->addWidget(field);
            l->addSpacing(20);
            // "  Work " closes with "Work"; "   " trims to nothing and closes with an empty
            // optional, so no blank folder name leaves this dialog.
            const auto confirm = [field, close] {
                const QString name = field->text().trimmed();
                close(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
            };
            QObject::connect(field, &QLineEdit::returnPressed, field, confirm);
            l->addWidget(new TvDialogActions(
                {new TvDialogButton({.label = t.commonCancel(),
                                     .onPressed = [close] { close(std::nullopt); },
                                     .kind = TvDialogButtonKind::text,
                                     .key = QStringLiteral("my-pitch-folder-name-cancel")}),
                 new TvDialogButton({.label = actionLabel,
                                     .onPressed = confirm,
                                     .kind = TvDialogButtonKind::primary,
                                     .key = QStringLiteral("my-pitch-folder-name-confirm")})},
                content));
            // Focus is set from the event loop, after the builder has returned its content. The
            // guard covers a field that is gone by then. A given name is selected whole, so that
            // typing replaces it when renaming.
            QPointer<QLineEdit> guard(field);
            QTimer::singleShot(0, field, [guard] {
                if (!guard) return;
                guard->setFocus();
                if (!guard->text().isEmpty()) guard->selectAll();
            });
            return content;
        });
}

// The answer has two levels: none means cancelled, an empty string means the entry without a
// folder. The choice lives in a shared State and not in the dropdown, so picking an entry just
// updates the State and redraws; it reaches the caller when Move is pressed.
QFuture<std::optional<QString>> askPitchMoveTarget(
    QWidget* over, QStringList options, QString selection,
    std::function<QFuture<std::optional<QString>>()> newFolder) {
    const AppLocalizations& t = AppLocalizations::of(over);
    // Shared by the refresher, the dropdown's callback and the Move button, which can run after
    // this function has returned.
    struct State {
        QStringList options;
        QString selection;
        TvDialogDropdown* dropdown = nullptr;
    };
    auto state = std::make_shared<State>(State{sortedFolderNames(options), selection});
    return presentLibraryDialog<QString>(
        over, {.width = 440}, QStringLiteral("my-pitch-move-dialog"),
        [&](QWidget* card, std::function<void(std::optional<QString>)> close) {
            QVBoxLayout* l = nullptr;
            QWidget* content = dialogColumn(card, &l);
            auto* header = new TvDialogHeader(
                {.title = t.myPitchMoveToFolder(), .tone = kDialogMint, .titleSize = 22}, content);
            l->addWidget(header);
            l->addSpacing(header->bottomGap());
            const QString noFolder = t.myPitchNoFolder(), newLabel = t.myPitchNewFolderEllipsis(),
                          label = t.myPitchFolderLabel();
            QPointer<QWidget> alive(content);
            // The refresher sits behind a shared pointer because the callback it installs must
            // call it again: a choice needs a fresh config, and a new folder also needs a longer
            // list.
            auto refresh = std::make_shared<std::function<void()>>();
            *refresh = [state, noFolder, newLabel, label, newFolder, alive, refresh] {
                // The order is fixed: no folder first with an empty value, then the sorted names,
                // then the new-folder entry. With options Sales and Travel the values are "",
                // "Sales", "Travel" and the marker.
                std::vector<TvDropdownItem> items{{noFolder, QString()}};
                for (const QString& name : state->options) items.push_back({name, name});
                items.push_back({newLabel, kNewFolderValue});
                // Held weakly in the dropdown's callback, so that the dropdown does not keep the
                // refresher alive.
                std::weak_ptr<std::function<void()>> again = refresh;
                state->dropdown->setConfig(
                    {.value = state->selection,
                     .items = items,
                     .onChanged =
                         [state, newFolder, alive, again](const QVariant& value) {
                             // The marker is an action, not a folder: it leaves `selection`
                             // untouched, so closing the folder question without a name keeps the
                             // earlier choice. Any other value is stored as it is, the empty one
                             // included.
                             if (value.toString() != kNewFolderValue) {
                                 state->selection = value.toString();
                                 if (auto r = again.lock()) (*r)();
                                 return;
                             }
                             // Without a callback for new folders the entry does nothing, and
                             // content already destroyed must not open another question.
                             if (!newFolder || !alive) return;
                             // The folder dialog answers after this menu has closed.
                             thenOn(newFolder(), alive.data(), [state, again](std::optional<QString> name) {
                                 if (!name || name->trimmed().isEmpty()) return;
                                 // Sorting also drops repeats, so a name that is already listed is
                                 // just selected: Sales and Travel plus "Sales" stay two entries,
                                 // plus "Office" they become Office, Sales, Travel.
                                 state->options = sortedFolderNames(state->options << name->trimmed());
                                 state->selection = name->trimmed();
                                 if (auto r = again.lock()) (*r)();
                             });
                         },
                     .label = label,
                     .key = QStringLiteral("my-pitch-move-folder")});
            };
            // Created with an empty config and assigned before the first refresh, which writes the
            // real entries through this pointer.
            state->dropdown = new TvDialogDropdown({}, content);
            (*refresh)();
            // The refresher lives as long as the content.
            QObject::connect(content, &QObject::destroyed, [refresh] { *refresh = nullptr; });
            l->addWidget(state->dropdown);
            l->addSpacing(20);
            // Cancel closes with no value, Move with the current selection, even when that is
            // unchanged or empty; the caller decides whether there is anything to do.
            l->addWidget(new TvDialogActions(
                {new TvDialogButton({.label = t.commonCancel(),
                                     .onPressed = [close] { close(std::nullopt); },
                                     .kind = TvDialogButtonKind::text,
                                     .key = QStringLiteral("my-pitch-move-cancel")}),
                 new TvDialogButton({.label = t.commonMove(),
                                     .onPressed = [close, state] { close(state->selection); },
                                     .kind = TvDialogButtonKind::primary,
                                     .key = QStringLiteral("my-pitch-move-confirm")})},
                content));
            return content;
        });
}

// Cancel closes with false, while a dismissal closes with no value; the continuation folds both
// into false, so callers test one bool. The deletion itself is left to the caller.
QFuture<bool> confirmPitchFolderDelete(QWidget* over, const QString& name, int count) {
    const AppLocalizations& t = AppLocalizations::of(over);
    return presentLibraryDialog<bool>(
               over, {.width = 460}, QStringLiteral("my-pitch-delete-folder-dialog"),
               [&](QWidget* card, std::function<void(std::optional<bool>)> close) {
                   QVBoxLayout* l = nullptr;
                   QWidget* content = dialogColumn(card, &l);
                   auto* header = new TvDialogHeader({.title = t.myPitchDeleteItemConfirm(name),
                                                      .icon = TvIcon::close,
                                                      .tone = kDialogDanger,
                                                      .titleSize = 22},
                                                     content);
                   l->addWidget(header);
                   l->addSpacing(header->bottomGap());
                   // `count` does nothing but shape this text. It is taken when the dialog opens
                   // and does not follow later changes.
                   auto* body = dialogText(deleteFolderBody(t, count), over, content);
                   body->setObjectName(QStringLiteral("my-pitch-delete-folder-body"));
                   l->addWidget(body);
                   l->addSpacing(20);
                   l->addWidget(new TvDialogActions(
                       {new TvDialogButton({.label = t.commonCancel(),
                                            .onPressed = [close] { close(false); },
                                            .kind = TvDialogButtonKind::text,
                                            .key = QStringLiteral("my-pitch-delete-folder-cancel")}),
                        new TvDialogButton({.label = t.commonDelete(),
                                            .onPressed = [close] { close(true); },
                                            .kind = TvDialogButtonKind::danger,
                                            .key = QStringLiteral("my-pitch-delete-folder-confirm")})},
                       content));
                   return content;
               })
        .then([](std::optional<bool> yes) { return yes.value_or(false); });
}

// The continuation maps a missing answer to Edit, so that leaving the question by Escape does not
// count as consent to continue or to switch the language.
QFuture<PitchLanguageChoice> askPitchLanguageMismatch(QWidget* over, const PitchLanguageWarning& warning,
                                                      bool offerSwitch) {
    const AppLocalizations& t = AppLocalizations::of(over);
    using Choice = PitchLanguageChoice;
    return presentLibraryDialog<Choice>(
               over, {.width = 480}, QStringLiteral("my-pitch-language-dialog"),
               [&](QWidget* card, std::function<void(std::optional<Choice>)> close) {
                   QVBoxLayout* l = nullptr;
                   QWidget* content = dialogColumn(card, &l);
                   auto* header = new TvDialogHeader({.title = t.myPitchCheckLanguage(),
                                                      .icon = TvIcon::translate,
                                                      .tone = kDialogAmber,
                                                      .titleSize = 22},
                                                     content);
                   l->addWidget(header);
                   l->addSpacing(header->bottomGap());
                   auto* body =
                       dialogText(t.myPitchLanguageMismatchBody(warning.detectedLabel, warning.activeLabel),
                                  over, content);
                   body->setObjectName(QStringLiteral("my-pitch-language-body"));
                   l->addWidget(body);
                   l->addSpacing(20);
                   // The row starts with Edit and ends with Continue; the switch button, when
                   // offered, goes between them, giving two or three buttons.
                   std::vector<QWidget*> buttons{
                       new TvDialogButton({.label = t.commonEdit(),
                                           .onPressed = [close] { close(Choice::edit); },
                                           .kind = TvDialogButtonKind::text,
                                           .key = QStringLiteral("my-pitch-language-edit")})};
                   if (offerSwitch)
                       buttons.push_back(
                           new TvDialogButton({.label = t.myPitchSwitchTo(warning.detectedLabel),
                                               .onPressed = [close] { close(Choice::switchL2); },
                                               .kind = TvDialogButtonKind::soft,
                                               .key = QStringLiteral("my-pitch-language-switch")}));
                   buttons.push_back(
                       new TvDialogButton({.label = t.myPitchContinue(),
                                           .onPressed = [close] { close(Choice::continueL2); },
                                           .kind = TvDialogButtonKind::primary,
                                           .key = QStringLiteral("my-pitch-language-continue")}));
                   l->addWidget(new TvDialogActions(buttons, content));
                   return content;
               })
        .then([](std::optional<Choice> choice) { return choice.value_or(Choice::edit); });
}

}  // namespace tarvello::app

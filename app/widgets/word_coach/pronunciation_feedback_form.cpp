/*
 * Builds a pronunciation report for one word and hands it to a preference-backed queue, through
 * free payload functions, a form widget and a flag button that opens the form in a dialog. The
 * button copies its word data, profile and services into the form, and the form keeps the user's
 * choices in members that the widgets are rebuilt from. A change of selection runs toggleSound,
 * rebuildSounds and refreshSend in that order, so the chips and the send button follow selected_.
 * Sending turns those members into a report, enqueues it asynchronously and handles success or
 * failure in one completion callback. The payload functions use insertion-ordered JSON, so the
 * order of the assignments is the order of the keys in the report.
 */
#include "widgets/word_coach/pronunciation_feedback_form.hpp"

#include "data/app_languages.hpp"
#include "data/display_modes/display_modes.hpp"
#include "data/phoneme_inventory.hpp"
#include "engine/client/async.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/dao/sync_ids.hpp"
#include "l10n/localization.hpp"
#include "services/account/signin/auth_controller.hpp"
#include "services/account/signin/pronunciation_feedback_queue.hpp"
#include "services/settings/settings_store.hpp"
#include "state/app_version.hpp"
#include "state/machine_info.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/word_coach/word_coach_phoneme_presentation.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

namespace {

using OJson = nlohmann::ordered_json;

// Writes an explicit null for an empty optional, so the key stays in the report and a reader can
// tell "no value" from a value such as 0.
template <typename T>
OJson orNull(const std::optional<T>& value) {
    return value ? OJson(*value) : OJson(nullptr);
}

// QString has no direct conversion here, so the text goes through toStdString, which yields UTF-8;
// IPA symbols survive that. An empty string stays "", only an empty optional becomes null.
OJson textOrNull(const std::optional<QString>& value) {
    return value ? OJson(value->toStdString()) : OJson(nullptr);
}

// The returned names are part of the report's format, so renaming an enumerator must not change
// them. The unscored case leaves the switch and shares the final return with any value outside the
// enumerators, so the result is never null.
const char* phonemeVisualName(PhonemeVisual visual) {
    switch (visual) {
        case PhonemeVisual::good:
            return "good";
        case PhonemeVisual::near:
            return "near";
        case PhonemeVisual::off:
            return "off";
        case PhonemeVisual::unscored:
            break;
    }
    return "unscored";
}

// Same shape as phonemeVisualName: unreadable breaks out to the final return, which also answers
// for an unexpected value.
const char* feedbackRecordingQualityName(RecordingQuality quality) {
    switch (quality) {
        case RecordingQuality::ok:
            return "ok";
        case RecordingQuality::silent:
            return "silent";
        case RecordingQuality::clipped:
            return "clipped";
        case RecordingQuality::tooQuiet:
            return "tooQuiet";
        case RecordingQuality::unreadable:
            break;
    }
    return "unreadable";
}

// The cast fixes the JSON number to a 64-bit integer whatever type the platform's chrono uses for
// its count. 1500 ms is written as 1500, a missing time as null.
OJson wholeMs(const std::optional<std::chrono::milliseconds>& ms) {
    return ms ? OJson(static_cast<std::int64_t>(ms->count())) : OJson(nullptr);
}

}  // namespace

// Puts the raw alignment result beside what the learner was shown under the given profile, so a
// report reveals whether the score or its presentation caused the complaint. The index must lie
// within data.phonemes, because at() does not recover from a bad one; the callers here either loop
// over the size or check the range first.
OJson feedbackPhonemePayload(const WordCoachData& data, int index, const FeedbackDisplayProfile& profile) {
    const WordCoachPhoneme& p = data.phonemes.at(index);
    const WordCoachPhonemePresentation shown = wordCoachPhonemePresentation(p, profile);
    OJson j = OJson::object();
    j["index"] = index;
    j["target"] = p.expected.toStdString();
    j["actual"] = p.heard.toStdString();
    j["kind"] = std::string(kindName(p.kind));
    // A null score has two possible causes: no alignment at all, or an alignment without a score.
    // The scoreable key tells them apart, since it is null only when there is no alignment.
    j["score"] = p.alignment ? orNull(p.alignment->score) : OJson(nullptr);
    j["scoreable"] = p.alignment ? OJson(p.alignment->scoreable) : OJson(nullptr);
    j["reason"] = p.alignment ? textOrNull(p.alignment->reason) : OJson(nullptr);
    j["label"] = p.alignment ? textOrNull(p.alignment->label) : OJson(nullptr);
    // These three values come from the presentation and therefore change with the profile, while
    // the ones above come from the phoneme itself.
    j["displayScore"] = orNull(shown.displayScore);
    j["visual"] = phonemeVisualName(shown.visual);
    j["likelyFalsePositiveCandidate"] = shown.likelyFalsePositiveCandidate;
    return j;
}

std::vector<OJson> feedbackSelectedSoundsPayload(const WordCoachData& data, const std::set<int>& selected,
                                                 const FeedbackDisplayProfile& profile) {
    // With five phonemes and a selection of {-1, 2, 9}, the result holds one object, whose "index"
    // is still 2. The position in this list is therefore not the position in the word.
    std::vector<OJson> out;
    for (const int i : selected)  // a std::set is in ascending order
        if (i >= 0 && i < data.phonemes.size()) out.push_back(feedbackPhonemePayload(data, i, profile));
    return out;
}

// Reading the active configuration can throw. The catch swallows that so a report can still be
// built without a model, and a half-filled object is dropped in favour of the status object.
OJson feedbackModelPayload() {
    try {
        const ModelConfig& c = ModelConfig::active();
        OJson j = OJson::object();
        j["packId"] = c.id.toStdString();
        j["displayName"] = c.displayName.toStdString();
        j["asrBackend"] = c.asr.backend.toStdString();
        j["asrVariant"] = c.asr.variant.toStdString();
        j["asrFolder"] = c.asr.folder.toStdString();
        j["phonemeBackend"] = c.phoneme.backend.toStdString();
        j["phonemeBundle"] = c.phoneme.coremlBundleName.toStdString();
        j["phonemePrecision"] = c.phoneme.precision.toStdString();
        j["calibrationKey"] = c.phoneme.calibrationKey.toStdString();
        return j;
    } catch (...) {
        return OJson{{"status", "unavailable"}};
    }
}

// Gathers the whole diagnostic context in sections that are joined at the end. A null settings
// pointer is allowed and gives null for the stored settings, while the two reported languages are
// written either way. Unlike the selected sounds, the phoneme list here covers the entire word, so
// the selection can be read in its context.
OJson feedbackReportPayload(const WordCoachData& data, const FeedbackDisplayProfile& profile,
                            const SettingsStore* settings, const QString& reportedNative,
                            const QString& reportedRecorded) {
    OJson word = OJson::object();
    word["text"] = data.word.toStdString();
    word["wordIndex"] = data.wordIndex;
    word["captureId"] = orNull(data.captureId);
    word["expectedIpa"] = data.expectedIpa.toStdString();
    word["actualIpa"] = data.heardIpa.toStdString();
    word["score"] = orNull(data.score);
    if (data.accentMarker) {
        const auto& m = *data.accentMarker;
        // The marker is flattened into one line of text rather than a nested object, so a reader
        // of the report gets a string or null under this key. Its fields are standard strings,
        // hence plain concatenation, where the stress marker below goes through QString.
        word["accentMarker"] = "AccentMarker(wordIndex: " + std::to_string(m.wordIndex) +
                               ", word: " + m.word + ", actualIpa: " + m.actualIpa +
                               ", expectedIpa: " + m.expectedIpa +
                               ", editDistance: " + std::to_string(m.editDistance) + ")";
    } else {
        word["accentMarker"] = nullptr;
    }
    if (data.stressMarker) {
        const StressMarker& m = *data.stressMarker;
        // Each arg call fills the lowest-numbered placeholders still left. The word index takes
        // %1, the call with two arguments then fills %2 and %3 together, and the four indexes take
        // %4 to %7, so the calls must keep this order.
        word["stressMarker"] = QStringLiteral(
                                   "StressMarker(wordIndex: %1, word: %2, expectedIpa: %3, "
                                   "expectedPhonemeIndex: %4, actualPhonemeIndex: %5, "
                                   "expectedStressOrthoIndex: %6, actualStressOrthoIndex: %7)")
                                   .arg(m.wordIndex)
                                   .arg(m.word, m.expectedIpa)
                                   .arg(m.expectedPhonemeIndex)
                                   .arg(m.actualPhonemeIndex)
                                   .arg(m.expectedStressOrthoIndex)
                                   .arg(m.actualStressOrthoIndex)
                                   .toStdString();
    } else {
        word["stressMarker"] = nullptr;
    }
    word["recordingQuality"] = feedbackRecordingQualityName(data.recordingQuality);

    // The thresholds are sent along because the displayed scores and visuals of the phonemes can
    // only be interpreted with the limits in force when the learner saw them.
    const PronunciationScoreThresholds& t = profile.thresholds;
    OJson feedbackProfile = OJson::object();
    feedbackProfile["tolerance"] = wireName(profile.tolerance).toStdString();
    feedbackProfile["scoreCorrectionPoints"] = 0;  // no language corrects its scores for display
    feedbackProfile["thresholds"] = OJson{{"goodScore", t.goodScore},
                                          {"nearScore", t.nearScore},
                                          {"wordPassScore", t.wordPassScore},
                                          {"wordNearScore", t.wordNearScore}};

    OJson phonemes = OJson::array();
    for (int i = 0; i < data.phonemes.size(); ++i)
        phonemes.push_back(feedbackPhonemePayload(data, i, profile));

    OJson audio = OJson::object();
    audio["status"] = "metadata_only";
    audio["localPath"] = textOrNull(data.audioPath);
    audio["wordStartMs"] = wholeMs(data.wordStart);
    audio["wordEndMs"] = wholeMs(data.wordEnd);
    audio["durationMs"] = wholeMs(data.clipDuration);
    audio["uploadNote"] = "Binary upload/S3 object storage is not wired in this build.";

    const AppVersion version = AppVersion::current();
    OJson app =
        OJson{{"version", version.diaryTag().toStdString()}, {"packageName", version.bundleId.toStdString()}};

    // Runs the reader only when there is a settings store, so the small lambdas below may use
    // their reference without a check. The explicit return type lets both branches produce JSON,
    // one of them null.
    const auto setting = [settings](auto read) -> OJson {
        return settings ? read(*settings) : OJson(nullptr);
    };
    OJson settingsJson = OJson::object();
    settingsJson["l1Language"] =
        setting([](const SettingsStore& s) { return OJson(s.l1Language.value().toStdString()); });
    settingsJson["l2Language"] =
        setting([](const SettingsStore& s) { return OJson(s.l2Language.value().toStdString()); });
    // The form's choices stand beside the stored languages instead of replacing them. If the
    // stored native language is "ru" and the user picks "fr", l1Language says "ru" and
    // reportedNativeLanguage says "fr".
    settingsJson["reportedNativeLanguage"] = reportedNative.toStdString();
    settingsJson["reportedRecordedLanguage"] = reportedRecorded.toStdString();
    settingsJson["targetProficiencyLevel"] =
        setting([](const SettingsStore& s) { return OJson(s.targetProficiencyLevel.value().toStdString()); });
    settingsJson["feedbackTolerance"] = setting(
        [](const SettingsStore& s) { return OJson(wireName(s.feedbackTolerance.value()).toStdString()); });
    settingsJson["shareRecordingsForPrecision"] =
        setting([](const SettingsStore& s) { return OJson(s.shareRecordingsForPrecision.value()); });

    OJson payload = OJson::object();
    payload["schemaVersion"] = 1;
    payload["source"] = "word_coach";
    // The sections are moved to avoid deep copies of the JSON trees, so the locals must not be
    // read after this point.
    payload["word"] = std::move(word);
    payload["feedbackProfile"] = std::move(feedbackProfile);
    payload["phonemes"] = std::move(phonemes);
    payload["audio"] = std::move(audio);
    payload["app"] = std::move(app);
    payload["model"] = feedbackModelPayload();
    payload["machine"] = machineInfoMap();
    payload["settings"] = std::move(settingsJson);
    return payload;
}

// Preselects the sounds a learner is most likely to dispute. In a word of three sounds where only
// the second is not a match and no sound is a false-positive candidate, the result is {1}. A word
// whose sounds all match without candidates gives an empty set, and then nothing can be sent until
// the user picks a sound.
std::set<int> feedbackDefaultSelection(const WordCoachData& data, const FeedbackDisplayProfile& profile) {
    std::set<int> out;
    for (int i = 0; i < data.phonemes.size(); ++i) {
        const WordCoachPhoneme& p = data.phonemes[i];
        if (p.kind != PhonemeKind::match ||
            wordCoachPhonemePresentation(p, profile).likelyFalsePositiveCandidate)
            out.insert(i);
    }
    return out;
}

QStringList feedbackNativeLanguageOptions(const QString& current) {
    QStringList out = {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("fr"), QStringLiteral("es"),
                       QStringLiteral("de")};
    // Ensures that a non-empty current language can be found in the combo box. "it" gives it, en,
    // ru, fr, es, de; "fr" leaves the list as it is, without a duplicate; an empty code adds
    // nothing.
    if (!current.isEmpty() && !out.contains(current)) out.prepend(current);
    return out;
}

QStringList feedbackRecordedLanguageOptions(const QString& current) {
    QStringList out;
    // Looking up the practice languages may throw, and the form must still open then. With an
    // empty current code as well, the list is empty and so is the combo box.
    try {
        for (const PracticeLanguageOption& o : activePracticeLanguageOptions()) out << o.code;
    } catch (...) {
        // No registry loaded: only the current language is offered.
    }
    if (!current.isEmpty() && !out.contains(current)) out.prepend(current);
    return out;
}

namespace {

// Prefers the label of the practice language list and asks for a general display name only when
// the code is not in it, as for a current language that was prepended. If either lookup throws,
// the bare code is shown.
QString recordedLanguageLabel(const QString& code) {
    try {
        for (const PracticeLanguageOption& o : activePracticeLanguageOptions())
            if (o.code == code) return o.label;
        return displayNameForLanguage(code);
    } catch (...) {
        return code;
    }
}

QString nativeLanguageLabel(const QString& code) {
    try {
        return displayNameForLanguage(code);
    } catch (...) {
        return code;
    }
}

// Makes a wrapping label owned by parent. Plain text is forced because a QLabel otherwise guesses
// the format and could render characters such as < as markup. The colour is set through a copy of
// the palette, which has to be written back to take effect.
QLabel* feedbackText(const QString& text, int px, QRgb color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(px);
    l->setFont(f);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    l->setPalette(p);
    return l;
}

// An outlined field: its label above a dense control that fills the width.
// The reason's name in the interface language; the report itself carries the reason's wire value.
QString reasonLabel(const AppLocalizations& t, PronunciationFeedbackReason reason) {
    switch (reason) {
        case PronunciationFeedbackReason::falsePositive:
            return t.pronunciationFeedbackReasonFalsePositive();
        case PronunciationFeedbackReason::closeSoundTooStrict:
            return t.pronunciationFeedbackReasonCloseSoundTooStrict();
        case PronunciationFeedbackReason::wrongTargetIpa:
            return t.pronunciationFeedbackReasonWrongTargetIpa();
        case PronunciationFeedbackReason::badWordSlice:
            return t.pronunciationFeedbackReasonBadWordSlice();
        case PronunciationFeedbackReason::wrongTranscript:
            return t.pronunciationFeedbackReasonWrongTranscript();
        case PronunciationFeedbackReason::recordingIssue:
            return t.pronunciationFeedbackReasonRecordingIssue();
        case PronunciationFeedbackReason::other:
            return t.pronunciationFeedbackReasonOther();
    }
    // Reached only by a value that none of the cases covers. Leaving out a default case lets
    // compilers that check enum switches point out a new reason that lacks a translation.
    return feedbackReasonLabel(reason);
}

// Stacks a caption over the given control and takes the control into the new field, so callers may
// create it without a parent. A width of 0 leaves the size to the surrounding layout; a positive
// one fixes it. The colour scheme is looked up from parent, not from the field just made.
QWidget* feedbackLabelledField(const QString& label, QWidget* box, int width, QWidget* parent) {
    auto* field = new QWidget(parent);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(feedbackText(label, 12, tokens::schemeOf(parent).onSurfaceVariant, field));
    box->setParent(field);
    column->addWidget(box);
    if (width > 0) field->setFixedWidth(width);
    return field;
}

}  // namespace

// Creates every widget once; what depends on the word is filled in by resetChoices at the end.
// That call uses the sound area, the three combo boxes and the send button, so it must stay after
// all of them exist.
PronunciationFeedbackReportForm::PronunciationFeedbackReportForm(PronunciationFeedbackReportFormConfig config,
                                                                 QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("pronunciation-feedback-report-form"));
    const tokens::TvColorScheme& scheme = tokens::schemeOf(parent ? parent : this);
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    sounds_ = new QWidget(this);
    sounds_->setObjectName(QStringLiteral("pronunciation-feedback-sounds"));
    // The layout installs itself on the widget passed to it, which is why the next line can reach
    // it through layout() and no pointer is kept.
    new FlowLayout(sounds_, 8, 8, false);
    sounds_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sounds_);

    reasonBox_ = new QComboBox;
    reasonBox_->setObjectName(QStringLiteral("pronunciation-feedback-reason"));
    // The enumerator travels as the item's data, so the activated handler does not depend on the
    // order of the entries or on the translated text.
    for (const PronunciationFeedbackReason r : pronunciationFeedbackReasons())
        reasonBox_->addItem(reasonLabel(t, r), static_cast<int>(r));
    // The activated signal fires on a user's choice only, not on setCurrentIndex. resetChoices can
    // therefore refill the boxes without these handlers overwriting the members it has just set.
    connect(reasonBox_, &QComboBox::activated, this, [this](int i) {
        if (i >= 0) reason_ = static_cast<PronunciationFeedbackReason>(reasonBox_->itemData(i).toInt());
    });
    column->addWidget(feedbackLabelledField(t.pronunciationFeedbackReason(), reasonBox_, 0, this));

    auto* languages = new QWidget(this);
    auto* flow = new FlowLayout(languages, 8, 8, false);
    flow->setContentsMargins(0, 0, 0, 0);
    nativeBox_ = new QComboBox;
    nativeBox_->setObjectName(QStringLiteral("pronunciation-feedback-native"));
    // The code is read from the item data because the visible text is a display name. An empty
    // code is ignored and leaves the earlier choice in place.
    connect(nativeBox_, &QComboBox::activated, this, [this](int i) {
        const QString code = nativeBox_->itemData(i).toString();
        if (!code.isEmpty()) nativeLanguage_ = code;
    });
    recordedBox_ = new QComboBox;
    recordedBox_->setObjectName(QStringLiteral("pronunciation-feedback-recorded"));
    connect(recordedBox_, &QComboBox::activated, this, [this](int i) {
        const QString code = recordedBox_->itemData(i).toString();
        if (!code.isEmpty()) recordedLanguage_ = code;
    });
    flow->addWidget(feedbackLabelledField(t.pronunciationFeedbackNativeIn(), nativeBox_, 220, languages));
    flow->addWidget(feedbackLabelledField(t.pronunciationFeedbackRecordedIn(), recordedBox_, 260, languages));
    column->addWidget(languages);

    comment_ = new QPlainTextEdit;
    comment_->setObjectName(QStringLiteral("pronunciation-feedback-comment"));
    comment_->setPlaceholderText(t.pronunciationFeedbackCommentHint());
    // Bounds the editor between two and four lines of its own font plus 14 pixels. With a line
    // spacing of 16 that is 46 to 78 pixels; longer comments scroll inside the box.
    const int line = comment_->fontMetrics().lineSpacing();
    comment_->setMinimumHeight(2 * line + 14);
    comment_->setMaximumHeight(4 * line + 14);
    column->addWidget(feedbackLabelledField(t.pronunciationFeedbackComment(), comment_, 0, this));

    // What is sent: the word's timing and the recording's metadata, never its audio.
    auto* sentNote = feedbackText(t.pronunciationFeedbackAudioNote(), 12, scheme.onSurfaceVariant, this);
    sentNote->setObjectName(QStringLiteral("pronunciation-feedback-audio-note"));
    column->addWidget(sentNote);
    column->addWidget(feedbackText(t.pronunciationFeedbackOfflineNote(), 12, scheme.onSurfaceVariant, this));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // Made without a press handler. refreshSend, reached through resetChoices, supplies one once
    // there is a selection.
    sendButton_ = new TvDialogButton({.label = t.pronunciationFeedbackSend(),
                                      .kind = TvDialogButtonKind::primary,
                                      .icon = TvIcon::check,
                                      .key = QStringLiteral("pronunciation-feedback-send"),
                                      .clock = config_.services.clock},
                                     this);
    actions->addWidget(sendButton_);
    column->addLayout(actions);
    resetChoices();
}

void PronunciationFeedbackReportForm::mousePressEvent(QMouseEvent* event) {
    comment_->clearFocus();  // a tap outside the comment ends its editing
    QWidget::mousePressEvent(event);
}

void PronunciationFeedbackReportForm::setData(WordCoachDataPtr data) {
    // Setting the same data again is a no-op, so a repeated update of the surrounding view does
    // not throw away a comment or selection in progress.
    if (data == config_.data) return;
    config_.data = std::move(data);
    // The comment belongs to the previous word. It is cleared here because resetChoices leaves the
    // text alone.
    comment_->clear();
    resetChoices();
}

// Derives all choices from the current data and settings, then brings the widgets in line. The
// members must be set before the boxes are filled, since the option lists and the selected entries
// are computed from them. Null data is accepted and leaves an empty selection, which also keeps
// sending disabled.
void PronunciationFeedbackReportForm::resetChoices() {
    const WordCoachData* d = config_.data.get();
    selected_ = d ? feedbackDefaultSelection(*d, config_.profile) : std::set<int>();
    reason_ = PronunciationFeedbackReason::falsePositive;
    // Changing the index does not emit activated, so reason_ is set separately. The two agree as
    // long as pronunciationFeedbackReasons() lists falsePositive first.
    reasonBox_->setCurrentIndex(0);
    const SettingsStore* settings = config_.services.settings;
    // The stored setting takes precedence over the language recorded with the word, which is used
    // only when there is no settings store.
    nativeLanguage_ = settings ? settings->l1Language.value() : d ? d->nativeLanguage : QString();
    recordedLanguage_ = d ? d->language : QString();
    nativeBox_->clear();
    for (const QString& code : feedbackNativeLanguageOptions(nativeLanguage_))
        nativeBox_->addItem(nativeLanguageLabel(code), code);
    // findData answers -1 when the code is not in the box, and max turns that into the first
    // entry. A non-empty code is always present, because the option list adds it when missing.
    nativeBox_->setCurrentIndex(std::max(0, nativeBox_->findData(nativeLanguage_)));
    recordedBox_->clear();
    for (const QString& code : feedbackRecordedLanguageOptions(recordedLanguage_))
        recordedBox_->addItem(recordedLanguageLabel(code), code);
    recordedBox_->setCurrentIndex(std::max(0, recordedBox_->findData(recordedLanguage_)));
    rebuildSounds();
}

void PronunciationFeedbackReportForm::toggleSound(int index) {
    // erase returns the number of elements removed, so one call both tests and removes. From {1,
    // 3}, toggling 3 leaves {1}; toggling 2 erases nothing and inserts it, giving {1, 2, 3}. The
    // index is not checked here; one outside the word is dropped when the selected sounds are
    // written.
    if (!selected_.erase(index)) selected_.insert(index);
    rebuildSounds();
}

// Recreates all chips from the data and selected_, then updates the send button, so callers that
// change the selection need only this one call.
void PronunciationFeedbackReportForm::rebuildSounds() {
    QLayout* flow = sounds_->layout();
    // takeAt hands over the layout item but deleting it does not delete its widget, so both are
    // released. The chip goes through deleteLater because this can run inside the clicked signal
    // of that very chip, and destroying a sender while it is still emitting would crash.
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const WordCoachData* d = config_.data.get();
    // An empty row would still take up the column's spacing, so the area is hidden when there is
    // no word or the word has no sounds.
    sounds_->setVisible(d && !d->phonemes.isEmpty());
    if (d) {
        QFont mono(tokens::kFamilyMono);
        mono.setPixelSize(12);
        for (int i = 0; i < d->phonemes.size(); ++i) {
            const WordCoachPhoneme& p = d->phonemes[i];
            const WordCoachPhonemePresentation shown = wordCoachPhonemePresentation(p, config_.profile);
            const QString heard = ipaForLearnerDisplay(p.heard, d->language);
            // Shows what was expected and what was heard. A sound for which nothing was heard gets
            // a dash, for example "θ → -", rather than an arrow pointing at nothing.
            auto* chip =
                new QPushButton(ipaForLearnerDisplay(p.expected, d->language) + QStringLiteral(" → ") +
                                    (heard.isEmpty() ? QStringLiteral("-") : heard),
                                sounds_);
            chip->setObjectName(QStringLiteral("pronunciation-feedback-sound-%1").arg(i));
            chip->setFont(mono);
            chip->setCheckable(true);
            // The checked state comes from selected_, the only record of the choice. The button
            // also flips itself when clicked, but toggleSound replaces it with a new chip straight
            // away.
            chip->setChecked(selected_.count(i) > 0);
            chip->setCursor(Qt::PointingHandCursor);
            // The arguments fill the placeholders by number, not by position in the text: %1 is
            // the border, %2 the checked background and %3 the normal text colour. name() yields
            // #rrggbb, so an alpha value in these colours is not carried into the style sheet.
            chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; "
                                               "padding: 4px 10px; background: transparent; color: %3; }"
                                               "QPushButton:checked { background: %2; color: #0C1410; }")
                                    .arg(QColor::fromRgba(shown.color).name(),
                                         QColor::fromRgba(shown.background).name(),
                                         QColor::fromRgba(tokens::schemeOf(this).onSurface).name()));
            // The index is captured by value, since the loop variable is gone when the click
            // arrives. It stays valid because a change of word rebuilds the chips.
            connect(chip, &QPushButton::clicked, this, [this, i] { toggleSound(i); });
            flow->addWidget(chip);
        }
    }
    refreshSend();
}

// Must be called after every change to sending_ or selected_, as the button does not watch them.
// It copies the current configuration and changes only the busy flag and the handler, which keeps
// the label, icon and clock.
void PronunciationFeedbackReportForm::refreshSend() {
    TvDialogButton::Config c = sendButton_->config();
    c.busy = sending_;
    // Queued: sending reconfigures the button whose press starts it.
    c.onPressed = !sending_ && !selected_.empty() ? std::function<void()>([this] {
        QMetaObject::invokeMethod(
            this, [this] { send(); }, Qt::QueuedConnection);
    })
                                                  : std::function<void()>();
    sendButton_->setConfig(std::move(c));
}

// Takes a snapshot of the form and changes nothing in it. The data pointer is dereferenced at
// once, so it must not be null; send() checks that beforehand, and any other caller has to do the
// same.
PronunciationFeedbackReport PronunciationFeedbackReportForm::buildReport() const {
    const WordCoachData& d = *config_.data;
    const SettingsStore* settings = config_.services.settings;
    const Clock& clock = config_.services.clock ? *config_.services.clock : Clock::system();
    // The clock is read once, so the sync id and createdAt describe the same instant. An injected
    // clock makes both reproducible; without one the system clock is used.
    const QDateTime now = clock.now().toUTC();
    PronunciationFeedbackReport r;
    r.syncId = QString::fromStdString(newSyncId(now));
    r.createdAt = now;
    r.appVersion = AppVersion::current().diaryTag();
    r.reason = wireValue(reason_);
    r.word = d.word;
    // An explicit choice in the form wins over the word's own language. The native language below
    // has one more step: the form, then the settings, then the word.
    r.targetLanguage = !recordedLanguage_.isEmpty() ? recordedLanguage_ : d.language;
    r.l1Language = !nativeLanguage_.isEmpty() ? nativeLanguage_
                   : settings                 ? settings->l1Language.value()
                                              : d.nativeLanguage;
    r.l1Level = QStringLiteral("native");
    // A level of only spaces counts as missing: it is trimmed to an empty string, and the report
    // then carries "B1", just as it does without a settings store.
    const QString level = settings ? settings->targetProficiencyLevel.value().trimmed() : QString();
    r.l2Level = level.isEmpty() ? QStringLiteral("B1") : level;
    r.selectedSounds = feedbackSelectedSoundsPayload(d, selected_, config_.profile);
    r.comment = comment_->toPlainText();
    r.payload = feedbackReportPayload(d, config_.profile, settings, nativeLanguage_, recordedLanguage_);
    return r;
}

// Saves first and uploads afterwards, so the report is on the queue before the network is
// involved. The guard also absorbs a second press that was queued before the button turned busy:
// by then sending_ is true and the call returns.
void PronunciationFeedbackReportForm::send() {
    if (sending_ || selected_.empty() || !config_.data) return;
    sending_ = true;
    refreshSend();
    QFuture<int> queued;
    // Building the report may throw, and the preference store may be absent. Both become a failed
    // future, so the callback below is the single place that clears sending_ and tells the user;
    // an exception escaping here would leave the form busy for good.
    try {
        const PronunciationFeedbackReport report = buildReport();
        queued = config_.services.prefs
                     ? PronunciationFeedbackQueue(*config_.services.prefs).enqueue(report.toJsonObject())
                     : failedFuture<int>(std::make_exception_ptr(std::runtime_error("no preference store")));
    } catch (...) {
        queued = failedFuture<int>(std::current_exception());
    }
    whenDone<int>(queued, this, [this](QFuture<int> done) {
        // Cleared before the branches, yet the button still shows the busy state until refreshSend
        // runs, so each path has to call it.
        sending_ = false;
        QWidget* anchor = config_.services.messageAnchor ? config_.services.messageAnchor : this;
        if (const auto error = failureOf(done)) {
            // Only a failed save keeps the form open: the report is not queued.
            CaptureLog::instance().log(QStringLiteral("feedback.save.failed"),
                                       {{QStringLiteral("err"), exceptionText(error)}});
            TvSnackBar::show(anchor, AppLocalizations::of(this).pronunciationFeedbackSaveFailed(), 4000);
            // The comment, the selection and the other choices are untouched on this path, so the
            // user can simply press send again.
            return refreshSend();
        }
        // Queued: a failure to start the upload leaves the report for the next flush.
        AuthController* auth = config_.services.auth;
        // The upload is attempted only with an enabled backend and a session. Its result is
        // ignored on purpose of the flow: the user is told that the report was saved, which is
        // already true here.
        if (auth && auth->backendEnabled() && auth->client().hasSession() && config_.services.prefs) {
            try {
                (void)PronunciationFeedbackQueue(*config_.services.prefs).flush(auth->client());
            } catch (...) {
            }
        }
        TvSnackBar::show(anchor, AppLocalizations::of(this).pronunciationFeedbackSaved(), 4000);
        // Only the text is cleared. The selected sounds, reason and languages stay, so the button
        // remains usable if the form is kept open.
        comment_->clear();
        refreshSend();
        // Called last because the handler may close the window holding this form; openReport
        // passes one that accepts the dialog.
        if (config_.onSent) config_.onSent();
    });
}

PronunciationFeedbackReportButton::PronunciationFeedbackReportButton(
    PronunciationFeedbackReportButtonConfig config, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("pronunciation-feedback-report-button"));
    setCursor(Qt::PointingHandCursor);
    // The fixed size overrides the layout, whereas the normal variant only suggests 32 × 32
    // through sizeHint and may be stretched.
    if (config_.compact) setFixedSize(44, 44);
    connect(this, &QAbstractButton::clicked, this, [this] { (void)openReport(); });
}

QSize PronunciationFeedbackReportButton::sizeHint() const {
    return config_.compact ? QSize(44, 44) : QSize(32, 32);
}

// Named once it is shown: the button is made before it is put in the window whose catalogue it reads.
void PronunciationFeedbackReportButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    const QString title = AppLocalizations::of(this).pronunciationFeedbackTitle();
    setToolTip(title);
    setAccessibleName(title);
}

void PronunciationFeedbackReportButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres a 19-pixel icon in whatever size the button has. At 44 pixels the offset is (44 -
    // 19) / 2.0 = 12.5; dividing by the integer 2 would cut it to 12 and shift the icon.
    const QRectF box(QPointF((width() - 19) / 2.0, (height() - 19) / 2.0), QSizeF(19, 19));
    paintIcon(p, TvIcon::flag, box, QColor::fromRgba(tokens::schemeOf(this).error));
}

// Returns null and opens nothing when there is no word. Otherwise the caller gets the dialog
// window, which deletes itself on closing, so the pointer must not be used after that.
QWidget* PronunciationFeedbackReportButton::openReport() {
    if (!config_.data) return nullptr;
    // Not scrollable: a scroll area sized before the form is built collapses the card.
    auto* card = new TvDialog({520, std::nullopt, 28, QMargins(24, 24, 24, 20), false});
    card->setObjectName(QStringLiteral("pronunciation-feedback-report-dialog"));
    auto* host = new TvDialogHost(window(), card);
    host->setAttribute(Qt::WA_DeleteOnClose);
    // In the card before its children are made, so they find the window's scopes.
    auto* content = new QWidget;
    card->setChild(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new TvDialogHeader(
        {.title = AppLocalizations::of(this).pronunciationFeedbackTitle(), .icon = TvIcon::flag}, content));
    // Works on a copy, so the button's own configuration keeps its empty anchor. The button is the
    // fallback because the form would otherwise anchor the message to itself, and the form goes
    // away with the dialog as soon as the report is saved.
    FeedbackReportServices services = config_.services;
    if (!services.messageAnchor) services.messageAnchor = this;
    // The third member is onSent: a successful save accepts the dialog, while a failed one never
    // calls it and leaves the dialog open for another try.
    auto* form = new PronunciationFeedbackReportForm(
        {config_.data, config_.profile, [host] { host->accept(); }, services}, content);
    column->addWidget(form);
    auto* close = new TvDialogButton({.label = AppLocalizations::of(this).commonClose(),
                                      .onPressed = [host] { host->reject(); },
                                      .kind = TvDialogButtonKind::text},
                                     content);
    close->setObjectName(QStringLiteral("pronunciation-feedback-close"));
    column->addWidget(new TvDialogActions({close}, content));
    // Laid out only now that the header, form and actions are all in the card, so its size takes
    // account of the complete content.
    host->layoutCard();
    host->open();
    return host;
}

}  // namespace tarvello::app

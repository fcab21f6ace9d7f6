#include "widgets/voice/voice_avatars.hpp"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimerEvent>

#include <cmath>

// The compiled-in pictures must be registered explicitly from a static library.
static void initVoiceAssets() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(voice_assets);
        return true;
    }();
    (void)registered;
}

namespace tarvello::app {

namespace {

const QList<MascotCharacter>& characters() {
    static const QList<MascotCharacter> all = {
        {"female-1", "Maya"}, {"female-2", "Nora"}, {"male-1", "Leo"}, {"male-2", "Milo"}, {"echo", "Zozo"},
    };
    return all;
}

constexpr double kStillUpTo = 36;

}  // namespace

const MascotCharacter& MascotCharacter::defaultCharacter() {
    return characters().back();
}

const MascotCharacter& MascotCharacter::forPersonaId(const std::optional<QString>& id) {
    const QString key = id.value_or(QString()).trimmed();
    for (const MascotCharacter& c : characters()) {
        if (c.id == key) return c;
    }
    return defaultCharacter();
}

std::optional<QString> personaIdOfAvatarAsset(const QString& avatarAsset) {
    static const QString prefix = QStringLiteral("persona_");
    if (!avatarAsset.startsWith(prefix)) return std::nullopt;
    return avatarAsset.mid(prefix.size()).replace(QLatin1Char('_'), QLatin1Char('-'));
}

VoiceFaceKind voiceFaceKind(const QString& avatarAsset, double size) {
    const std::optional<QString> persona = personaIdOfAvatarAsset(avatarAsset);
    if (!persona || MascotCharacter::forPersonaId(persona) == MascotCharacter::defaultCharacter()) {
        return VoiceFaceKind::picture;
    }
    return size > kStillUpTo ? VoiceFaceKind::animatedMascot : VoiceFaceKind::stillMascot;
}

QString voiceAvatarAssetPath(const QString& avatarAsset) {
    initVoiceAssets();
    return QStringLiteral(":/assets/personas/") + avatarAsset + QStringLiteral(".svg");
}

VoiceAssetAvatar::VoiceAssetAvatar(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), kind_(voiceFaceKind(config_.avatarAsset, config_.size)) {
    setObjectName(QStringLiteral("voice-character-") + config_.avatarAsset);
    setAccessibleName(config_.semanticLabel);
    const int side = static_cast<int>(std::ceil(config_.size));
    setFixedSize(side, side);
    // Until the rewards mascot is drawn here, a persona's mascot shows its own picture.
    const QString path = voiceAvatarAssetPath(config_.avatarAsset);
    // An asset name never leaves the persona folder of the resources.
    if (!config_.avatarAsset.contains(QLatin1Char('/')) && QFile::exists(path)) {
        picture_ = std::make_unique<QSvgRenderer>(path);
    }
    setSpeaking(config_.speaking);
}

VoiceAssetAvatar::~VoiceAssetAvatar() = default;

bool VoiceAssetAvatar::hasPicture() const {
    return picture_ && picture_->isValid();
}

void VoiceAssetAvatar::setSpeaking(bool speaking) {
    config_.speaking = speaking;
    // Only the animated mascot moves its mouth; still frames and pictures stay at rest.
    const bool animate = speaking && kind_ == VoiceFaceKind::animatedMascot && !config_.speechLevel;
    if (animate && !timerId_) timerId_ = startTimer(33);
    if (!animate && timerId_) {
        killTimer(timerId_);
        timerId_ = 0;
        mouthPhase_ = 0;
    }
    update();
}

void VoiceAssetAvatar::timerEvent(QTimerEvent* e) {
    if (e->timerId() != timerId_) return QWidget::timerEvent(e);
    mouthPhase_ = std::fmod(mouthPhase_ + 0.12, 1.0);
    update();
}

void VoiceAssetAvatar::paintEvent(QPaintEvent*) {
    if (!hasPicture()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, config_.size, config_.size);
    picture_->render(&p, box);
    if (kind_ != VoiceFaceKind::animatedMascot) return;
    // The speaking mouth: open by the speech level when given, else by the animation.
    const double open = config_.speechLevel ? std::clamp(*config_.speechLevel, 0.0, 1.0)
                        : config_.speaking  ? 0.5 + 0.5 * std::sin(2 * M_PI * mouthPhase_)
                                            : 0.0;
    if (open <= 0.02) return;
    const double s = config_.size / 64.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF0C1410));
    p.drawEllipse(QPointF(32 * s, 45.5 * s), 5 * s, (1 + 4 * open) * s);
}

VoiceCharacterAvatar::VoiceCharacterAvatar(Config config, QWidget* parent) : QWidget(parent) {
    const std::optional<QString> asset = config.voice.faceAsset();
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (!asset) {
        setFixedSize(0, 0);
        return;
    }
    face_ = new VoiceAssetAvatar({.avatarAsset = *asset,
                                  .size = config.size,
                                  .semanticLabel = config.voice.semanticLabel(),
                                  .mood = config.mood,
                                  .speaking = config.speaking,
                                  .speechLevel = config.speechLevel},
                                 this);
    box->addWidget(face_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SpeakerAvatar::SpeakerAvatar(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(config_.padding);
    if (config_.lastReply) replySub_ = config_.lastReply->listen([this](const auto&) { rebuild(); });
    if (config_.playing) playingSub_ = config_.playing->listen([this](bool) { rebuild(); });
    rebuild();
}

void SpeakerAvatar::rebuild() {
    delete avatar_;
    avatar_ = nullptr;
    const std::optional<SynthesizeResponse> reply =
        config_.lastReply ? config_.lastReply->value() : std::optional<SynthesizeResponse>();
    const EffectiveVoice voice = EffectiveVoice::of(reply);
    if (!voice.hasFace()) {
        setFixedSize(0, 0);
        return;
    }
    const bool speaking = config_.playing && config_.playing->value();
    avatar_ = new VoiceCharacterAvatar({.voice = voice, .size = config_.size, .speaking = speaking}, this);
    layout()->addWidget(avatar_);
    const QMargins m = config_.padding;
    const int side = static_cast<int>(std::ceil(config_.size));
    setFixedSize(side + m.left() + m.right(), side + m.top() + m.bottom());
}

}  // namespace tarvello::app

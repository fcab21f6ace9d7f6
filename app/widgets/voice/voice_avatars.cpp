/*
 * Turns an avatar asset name into a drawn face through three nested widgets. The outermost listens
 * to the last reply and the playing flag and builds a fresh child on each change; that child asks
 * the voice for its face asset; the innermost picks, at construction, between an SVG picture, a
 * still mascot frame and an animated mascot child. That pick rests on the asset name and the size
 * alone. A voice without a face shrinks the outer two to zero size instead of leaving a gap.
 */
#include "widgets/voice/voice_avatars.hpp"

#include "widgets/mascot/mascot.hpp"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// The compiled-in pictures must be registered explicitly from a static library.
static void initVoiceAssets() {
    static const bool registered = [] {
        // The macro declares a function at its point of use, so it must expand outside any
        // namespace; hence this helper sits above the namespace. The static local runs it once.
        Q_INIT_RESOURCE(voice_assets);
        return true;
    }();
    (void)registered;
}

namespace tarvello::app {

namespace {

// Inclusive: a face of size 36 is still, one of 36.5 is animated.
constexpr double kStillUpTo = 36;

}  // namespace

// For example "persona_a_b" gives "a-b". The bare prefix gives an empty id, not none.
std::optional<QString> personaIdOfAvatarAsset(const QString& avatarAsset) {
    static const QString prefix = QStringLiteral("persona_");
    if (!avatarAsset.startsWith(prefix)) return std::nullopt;
    return avatarAsset.mid(prefix.size()).replace(QLatin1Char('_'), QLatin1Char('-'));
}

VoiceFaceKind voiceFaceKind(const QString& avatarAsset, double size) {
    const std::optional<QString> persona = personaIdOfAvatarAsset(avatarAsset);
    // A persona that resolves to the default character is shown by its picture, like an asset
    // without the prefix.
    if (!persona || MascotCharacter::forPersonaId(persona) == MascotCharacter::defaultCharacter()) {
        return VoiceFaceKind::picture;
    }
    return size > kStillUpTo ? VoiceFaceKind::animatedMascot : VoiceFaceKind::stillMascot;
}

QString voiceAvatarAssetPath(const QString& avatarAsset) {
    initVoiceAssets();
    return QStringLiteral(":/assets/personas/") + avatarAsset + QStringLiteral(".svg");
}

// The kind and the character are read from config_, because the parameter has already been moved
// from; config_ must therefore stay declared before both.
VoiceAssetAvatar::VoiceAssetAvatar(Config config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      kind_(voiceFaceKind(config_.avatarAsset, config_.size)),
      character_(&MascotCharacter::forPersonaId(personaIdOfAvatarAsset(config_.avatarAsset))) {
    setObjectName(QStringLiteral("voice-character-") + config_.avatarAsset);
    setAccessibleName(config_.semanticLabel);
    // Rounded up so a fractional size is not clipped: 36.5 gets a 37 pixel square, while painting
    // still uses 36.5.
    const int side = static_cast<int>(std::ceil(config_.size));
    setFixedSize(side, side);
    if (kind_ == VoiceFaceKind::picture) {
        const QString path = voiceAvatarAssetPath(config_.avatarAsset);
        // An asset name never leaves the persona folder of the resources.
        if (!config_.avatarAsset.contains(QLatin1Char('/')) && QFile::exists(path)) {
            picture_ = std::make_unique<QSvgRenderer>(path);
        }
    } else if (kind_ == VoiceFaceKind::animatedMascot) {
        // The speech level, when given, is the clock the mouth follows.
        mascot_ = new Mascot({.mood = config_.mood,
                              .character = character_,
                              .size = config_.size,
                              .animate = false,
                              .speaking = config_.speaking,
                              .speechClock = config_.speechLevel},
                             this);
        mascot_->setAccessibleName(config_.semanticLabel);
        mascot_->move(0, 0);
    }
}

VoiceAssetAvatar::~VoiceAssetAvatar() = default;

// False for a file that was missing as well as for one that failed to parse; painting then draws
// nothing.
bool VoiceAssetAvatar::hasPicture() const {
    return picture_ && picture_->isValid();
}

void VoiceAssetAvatar::setSpeaking(bool speaking) {
    config_.speaking = speaking;
    // Only the animated mascot moves its mouth; still frames and pictures stay at rest.
    if (mascot_) {
        // Changing one field of a copy keeps the mood, size and speech clock.
        Mascot::Config c = mascot_->config();
        c.speaking = speaking;
        mascot_->setConfig(c);
    }
}

void VoiceAssetAvatar::paintEvent(QPaintEvent*) {
    if (kind_ == VoiceFaceKind::animatedMascot) return;  // the mascot paints itself
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF box(config_.size, config_.size);
    if (kind_ == VoiceFaceKind::stillMascot) {
        MascotPainter::still(config_.mood, *character_).paint(p, box);
        return;
    }
    if (hasPicture()) picture_->render(&p, QRectF(QPointF(0, 0), box));
}

VoiceCharacterAvatar::VoiceCharacterAvatar(Config config, QWidget* parent) : QWidget(parent) {
    const std::optional<QString> asset = config.voice.faceAsset();
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (!asset) {
        setFixedSize(0, 0);
        return;
    }
    face_ = new VoiceAssetAvatar(
        {.avatarAsset = *asset,
         .size = config.size,
         .semanticLabel = config.voice.semanticLabel(AppLocalizations::of(parent ? parent : this)),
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
    // Needs the layout installed above, since it adds the avatar to it.
    rebuild();
}

void SpeakerAvatar::rebuild() {
    delete avatar_;
    // Cleared before the early return below, so no dangling pointer is left for the next rebuild
    // to delete.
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
    // Also undoes an earlier zero size. Size 40.5 with margins of 4 gives 41 + 8 = 49 each way.
    setFixedSize(side + m.left() + m.right(), side + m.top() + m.bottom());
}

}  // namespace tarvello::app

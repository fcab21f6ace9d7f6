#include <gtest/gtest.h>

#include "data/content/content_assets.hpp"
#include "data/prosody/scripts/bundled_script.hpp"
#include "data/tests/registry_fixture.hpp"

namespace tarvello::app {
namespace {

// The generated placement diagnostic reaches the script list of its language, beside its
// reading texts, once the content banks are registered as the App does at start.
class PlacementDiagnostic : public testsupport::RegistryTest {};

TEST_F(PlacementDiagnostic, ItsLanguagesListOneDiagnosticTextBesideTheirReadingTexts) {
    registerContentAssets();
    struct Case {
        const char* language;
        bool diagnostic;
        bool readingTexts;
    };
    for (const Case& c : {Case{"en-US", true, true}, Case{"de-DE", true, true}, Case{"ja-JP", false, true}}) {
        auto loading = ScriptRepository::loadForLanguage(QString::fromLatin1(c.language));
        ASSERT_TRUE(loading.isFinished());
        QList<BundledScript> diagnostics, reading;
        for (const BundledScript& s : loading.result())
            (s.type == u"diagnostic" ? diagnostics : reading) << s;
        EXPECT_EQ(!reading.isEmpty(), c.readingTexts) << c.language;
        ASSERT_EQ(diagnostics.size(), c.diagnostic ? 1 : 0) << c.language;
        if (!c.diagnostic) continue;
        const BundledScript& d = diagnostics.front();
        // The capture screen routes a take to the diagnostic result by this suffix.
        EXPECT_TRUE(d.script.id.endsWith(QStringLiteral("-diagnostic"))) << d.script.id.toStdString();
        EXPECT_EQ(d.language, QString::fromLatin1(c.language));
        EXPECT_GE(d.script.words.size(), 20) << "a few sentences, enough to hear most sounds";
        EXPECT_EQ(d.status, u"production");
    }
}

}  // namespace
}  // namespace tarvello::app

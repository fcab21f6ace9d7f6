#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/tv_style.hpp"

#include <QApplication>

#include <gtest/gtest.h>

// Widgets on the offscreen platform with the App's style and fonts; the capture log and
// the settings store write into a folder of the run's own.
int main(int argc, char** argv) {
    // XDG_DATA_HOME gets its earlier value back before the folder goes: a line the capture
    // log writes as the program ends then cannot make the folder again.
    tarvello::testsupport::ScopedDataHome data;
    QApplication app(argc, argv);
    QApplication::setStyle(new tarvello::tokens::TvProxyStyle);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders()
                                  << qEnvironmentVariable("TARVELLO_FONT_DIR"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

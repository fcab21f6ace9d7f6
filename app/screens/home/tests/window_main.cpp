// Runs the window tests on a real X server: the one in DISPLAY, or a private Xvfb that
// this program starts itself under when there is none.
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/tv_style.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("TARVELLO_UNDER_XVFB")) {
        setenv("TARVELLO_UNDER_XVFB", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"), const_cast<char*>("-screen 0 1920x1200x24")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        perror("xvfb-run");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setStyle(new tarvello::tokens::TvProxyStyle);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders()
                                  << qEnvironmentVariable("TARVELLO_FONT_DIR"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
